// The window's settings: "Orvanel.ini" (which control each field comes from
// and goes to) and the choices kept beside it (captures, encodings, times,
// the server's certificate). Where they are read and written is
// SettingsLocation's business.
#pragma once

#include "app/CaptureSettings.h"
#include "app/WindowControls.h"
#include "settings/MoreSettings.h"
#include "settings/SettingsLocation.h"

#include <QString>

class TrafficPage;

class FormSettings
{
public:
    FormSettings(const SettingsFolders& folders, const ClientControls& cli,
                 const ServerControls& srv, TrafficPage& clientPage, TrafficPage& serverPage);

    // Both files as the window starts: the controls, the panes' choices and
    // the capture settings from them.
    void load();
    // Orvanel.ini from the controls, then the choices beside it. Throws
    // with the reason when a file cannot be written.
    void save();
    // The choices kept beside the settings file, written as soon as the user
    // makes one, so that a crash or a kill loses none. Throws as save() does.
    void keepMore();

    MoreSettings& more() { return moreSettings; }
    const CaptureSettings& captures() const { return captureSettings; }
    // Also recorded in more().
    void setCaptures(const CaptureSettings& chosen);
    // Where the trust store and the self-signed pair live.
    QString folder() const;
    // The running executable's folder and the user's configuration folder;
    // tests point them elsewhere before load().
    SettingsFolders& folders() { return settingsFolders; }

private:
    SettingsFolders settingsFolders;
    const ClientControls& cli;
    const ServerControls& srv;
    TrafficPage& clientPage;
    TrafficPage& serverPage;
    QString readFrom; // the file read at start, written back at close; empty: none
    // What Orvanel.ini has no line for, read from and written beside it.
    MoreSettings moreSettings;
    CaptureSettings captureSettings; // kept in moreSettings
};
