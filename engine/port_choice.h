#pragma once
// The ports the user chose, by name as the settings file keeps them, the names of the ports open
// now, and the chosen ones found missing (not listed). Its own mutex is the innermost of the
// engine's locks: it may be taken while the output or input mutex is held, never the other way.
#include <mutex>
#include <string>

enum class PortDirection { kOutput, kInput };

class PortChoice {
public:
  // One direction's names ("" for none).
  struct Names {
    std::string chosen;   // the port the user chose
    std::string open;     // the port open now
    std::string missing;  // the chosen port, not open because it is not listed (or went away)
  };

  std::string Chosen(PortDirection direction) const;
  std::string Open(PortDirection direction) const;
  std::string Missing(PortDirection direction) const;
  // Both directions at one moment.
  void Get(Names& output, Names& input) const;

  void SetChosen(const std::string& output, const std::string& input);
  // A port opened by number: its name is the choice and nothing is missing.
  void Choose(PortDirection direction, const std::string& name);
  // The port open now is the choice from now on (a settings record of numbers only).
  void ChooseOpen(PortDirection direction);
  void SetOpen(PortDirection direction, const std::string& name);
  void SetMissing(PortDirection direction, const std::string& name);
  void ClearMissing(PortDirection direction);

private:
  Names& Of(PortDirection direction) { return direction == PortDirection::kOutput ? output : input; }
  const Names& Of(PortDirection direction) const { return direction == PortDirection::kOutput ? output : input; }

  mutable std::mutex mutex;
  Names output, input;
};
