#pragma once
// The help texts of the program's string table: the introduction (string 30100) and one text
// per topic (strings 30010-30019). Each starts with "n", a tab and its title in capitals;
// the steps of its instructions begin with "**".
#include <QString>

inline constexpr int kHelpIntroductionString = 30100;
inline constexpr int kHelpFirstTopicString = 30010;
inline constexpr int kHelpLastTopicString = 30019;

// The text of string `number`, or an empty string when the table has none.
QString HelpText(int number);
