/*
 * Turns the argument list into a CommandLine that tells the caller what to do, without printing or
 * exiting itself. Failed parsing is answered first, then help, then version, then a surplus file;
 * only after these does the outcome stay kRun with the file and verbose flag filled in. Qt's own
 * options are declared so that they parse, but their values are not read here.
 */
#include "shell/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// QApplication's own options: accepted here and left in place for it. The first group takes
// a value.
const char* const kWindowSystemOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"};
// These take no value. A Qt option left out of both lists is answered as unknown.
const char* const kWindowSystemFlags[] = {"reverse", "nograb", "dograb", "widgetcount"};

QString HelpText(const QString& program) {
  return QStringLiteral(
             "Utilisation : %1 [OPTIONS] [FICHIER]\n"
             "Séquenceur MIDI à seize pistes.\n"
             "\n"
             "FICHIER est un morceau à ouvrir : un fichier .qrl est chargé, un fichier MIDI .mid est importé.\n"
             "\n"
             "Options :\n"
             "  -h, --help       affiche cette aide et quitte\n"
             "  -v, --version    affiche la version et quitte\n"
             "      --verbose    écrit aussi les détails dans le journal\n"
             "\n"
             "Les options de Qt (-platform, -display, -style, -geometry…) sont aussi acceptées.\n"
             "Réglages : $XDG_CONFIG_HOME/quorla/quorla.ini (par défaut ~/.config/quorla/quorla.ini).\n"
             "Journal : $XDG_STATE_HOME/quorla/quorla.log (par défaut ~/.local/state/quorla/quorla.log).\n"
             "Banque de sons : variable QUORLA_SOUNDFONT, ou clé SoundFont de la section [Sound] des réglages.\n")
      .arg(program);
}

// The argument as the user typed it ("--bogus"), from the parser's bare option name ("bogus").
QString AsTyped(const QStringList& arguments, const QString& name) {
  // The program's name is skipped, and the search ends at "--" because what follows it is not an
  // option. For "bogus", the argument "--bogus=3" gives "--bogus"; if nothing matches, the bare
  // name is returned.
  for (const QString& argument : arguments.mid(1)) {
    if (argument == QStringLiteral("--")) break;
    const qsizetype dashes = argument.startsWith(QStringLiteral("--")) ? 2 : argument.startsWith(u'-') ? 1 : 0;
    if (dashes > 0 && argument.mid(dashes).section(u'=', 0, 0) == name) return argument.section(u'=', 0, 0);
  }
  return name;
}

QString UsageError(const QString& program, const QString& problem) {
  // The two-argument arg() fills both places in one pass, so a "%1" or "%2" within the user's own
  // text is left as it is.
  return QStringLiteral("%1 : %2\nEssayez « %1 --help » pour en savoir plus.\n").arg(program, problem);
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  CommandLine line;
  // Only the part after the last slash is shown: "/usr/bin/quorla" becomes "quorla".
  const QString program = arguments.isEmpty() ? QStringLiteral("quorla") : arguments.first().section(u'/', -1);
  QCommandLineParser parser;
  // "-platform xcb" is one option, as QApplication reads it, not six single-letter ones.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOption(help);
  parser.addOption(version);
  const QCommandLineOption verbose(QStringLiteral("verbose"));
  parser.addOption(verbose);
  for (const char* name : kWindowSystemOptionsWithValue) {
    // The value name makes the parser take the next argument as the option's value. Without it,
    // "-platform xcb" would leave "xcb" behind as a song file.
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("valeur")));
  }
  for (const char* name : kWindowSystemFlags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

  // parse() only reports failure, whereas process() would print and exit, and would need an
  // application object. Since this comes first, "--help --bogus" is a usage error.
  if (!parser.parse(arguments)) {
    line.outcome = CommandLine::Outcome::kUsageError;
    const QStringList unknown = parser.unknownOptionNames();
    // Only an option at the very end can lack its value.
    const QString problem = unknown.isEmpty()
                                ? QStringLiteral("l'option « %1 » attend une valeur").arg(arguments.last())
                                : QStringLiteral("option inconnue « %1 »").arg(AsTyped(arguments, unknown.first()));
    line.text = UsageError(program, problem);
    return line;
  }
  if (parser.isSet(help)) {
    line.outcome = CommandLine::Outcome::kShowHelp;
    line.text = HelpText(program);
    return line;
  }
  if (parser.isSet(version)) {
    line.outcome = CommandLine::Outcome::kShowVersion;
    // QUORLA_VERSION must be a string literal, as it is joined to its neighbours at compile time.
    line.text = QStringLiteral("Quorla " QUORLA_VERSION "\n");
    return line;
  }
  const QStringList files = parser.positionalArguments();
  // The message names the first surplus file: with "a.qrl b.mid" that is b.mid.
  if (files.size() > 1) {
    line.outcome = CommandLine::Outcome::kUsageError;
    line.text = UsageError(program, QStringLiteral("un seul fichier à la fois (« %1 » en trop)").arg(files.at(1)));
    return line;
  }
  // The name is passed on as typed; neither its ending nor its existence is checked here.
  if (!files.isEmpty()) line.file = files.first();
  line.verbose = parser.isSet(verbose);
  return line;
}
