// "Open With ...": the desktop's applications for a file's type, from the
// desktop entries of the data folders, the default first, and the chosen
// one started with its Exec line expanded into an argument list.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

struct ST_OpenWithApp {
  QString id;    // the desktop-file id ("org.example.Viewer.desktop")
  QString name;  // what the chooser shows
  QStringList exec;
  QString fieldCode;
};

// The applications whose entries name the file's MIME type; the desktop's
// default first, the others by name.
std::vector<ST_OpenWithApp> ListOpenWithApps(const QString& path);
// The program and its arguments for the file (%f, %F, %u, %U filled in; a
// line without a field code gets the file at its end).
QStringList ExpandExec(const ST_OpenWithApp& app, const QString& path);
// Shows the chooser; starts the chosen application. False when cancelled or
// when nothing could be started.
bool ShowOpenWithDialog(const QString& path, QWidget* parent);
