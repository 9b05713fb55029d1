// The per-user settings store: texts kept under an application name, a section and a key,
// one INI file per application in the user's configuration folder
// (<XDG config>/Terlamo/<application>.ini, readable by the user alone).
//
// Sections and keys are found without regard to case; "\" and "/" in a section name both
// separate nested sections. Tests point the store at a temporary folder with
// setSettingsFolder().
#pragma once

#include <QString>

namespace settings {

// The text kept under app/section/key, or `defaultValue` when there is none (also for an
// empty name or an unreadable file).
QString GetSetting(const QString &appName, const QString &section, const QString &key,
    const QString &defaultValue = {});

// Keeps `value` under app/section/key, replacing what was there (the stored spelling of an
// existing section/key is kept). An empty application, section or key name raises ErrorVB 5;
// a file that cannot be written raises ErrorVB 75.
void SaveSetting(
    const QString &appName, const QString &section, const QString &key, const QString &value);

// Removes one key, or the whole section (with its nested sections) when `key` is empty.
// Removing what is not there does nothing. An empty application or section name raises
// ErrorVB 5; a file that cannot be written raises ErrorVB 75.
void DeleteSetting(const QString &appName, const QString &section, const QString &key = {});

// The folder of the settings files: the one set by setSettingsFolder, else the per-user
// configuration folder's "Terlamo".
QString settingsFolder();
// Points the store at another folder; empty restores the per-user one.
void setSettingsFolder(const QString &folder);
// The file that holds an application's settings (its name with every character other than
// letters, digits, blank, "_", "-" and "." replaced by "_").
QString settingsFile(const QString &appName);

} // namespace settings
