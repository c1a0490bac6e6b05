// A tool's library: its pictures come with it, whatever of it a program uses.
#include <QString>

QString FixtureToolName() { return QStringLiteral("fixture tool"); }
