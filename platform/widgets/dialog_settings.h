#pragma once

// The standard dialogs of Qt keep their state (custom colours, the last folder visited, the
// side bar) in the user's settings file and read it back at the next start. The program keeps
// no settings: this points all of Qt's settings at a place that can neither hold a file nor be
// created, so they are neither read nor written. Safe to call more than once; must run before
// the first dialog is created.
void keep_dialog_settings_off_disk();
