#pragma once

#include "options/optionset.h"
#include "system/credentialstore.h"
#include "system/preferences.h"

namespace sorrelin {

// Writes every option: popups as the decimal text of their row index, check boxes as
// Booleans, texts unchanged, all in the preferences except the two passwords, which go to the
// credential store. A password value an earlier version left in the preferences is removed
// once the credential store has confirmed the write; when the write fails the password is
// not kept anywhere new. Synchronises the preferences once and returns how that went (a
// failure names the file and why); the caller tells the user.
Status Savesettings(const OptionSet &options, PreferencesStore &preferences, CredentialStore &credentials);

// Restores the options: a value of the wrong type (or none) leaves its option as it is; a
// popup takes the leading number of its text; the passwords come from the credential store,
// or from the preferences when the store has none. Then applies the restore fallbacks.
void loadsettings(OptionSet &options, const PreferencesStore &preferences, CredentialStore &credentials);

} // namespace sorrelin
