// The setup options in the product settings key and in the setup dialog's
// check boxes.
#pragma once

#include <windows.h>

#include "shell/setup_options.h"

// One stored option: a number of any type (a value longer than 4 bytes gives
// the default), or a text of exactly "0" or "1" (REG_SZ, as `reg add` without
// /t writes it) as that number; any other text, or no value, gives
// `defaultValue`. `key` is relative to the product settings key.
DWORD ReadOptionValue(const char* key, const char* value, DWORD defaultValue);

// Fills flags 0-13 and 20-25 from the registry, with their defaults where a
// value cannot be read; flags 14-19 are left alone. The ISO group is on only
// while .iso is unclaimed or already ours.
void LoadSetupOptions(SetupOptions& options);

// Writes flags 0-11, 13 and 20-25 as 0 or 1. The ISO flag is never stored:
// each load works it out again.
void SaveSetupOptions(const SetupOptions& options);

// Ticks the twenty boxes from the flags; boxes 5119 and 5120 are enabled only
// while shell integration is on, and keep their ticks when disabled.
void OptionsToDialog(HWND dialog, const SetupOptions& options);
// Reads the twenty boxes into flags 0-13 and 20-25; 14-19 are left alone.
void DialogToOptions(HWND dialog, SetupOptions& options);
// Ticks the fourteen extension boxes, nothing else.
void SelectAllExtensions(HWND dialog);
void EnableDialogItem(HWND dialog, int id, bool enable);
