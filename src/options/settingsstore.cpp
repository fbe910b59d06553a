/*
 * Moves the options between the option set and two stores: passwords go to the credential store,
 * the rest to the preferences. Saving walks the option table and synchronises once after the last
 * option. Loading follows its own order, takes a value only if it has the expected type, and
 * finishes with the restore fallbacks.
 */
#include "options/settingsstore.h"

#include "options/popuplists.h"

namespace sorrelin {

namespace {

// The order in which a restore visits the options.
constexpr const char *kRestoreOrder[kOptionCount] = {
    "pdfauthor",        "pdfsubject",      "pdftitle",    "singlepdfname",
    "dotsperinch",      "onestepcheck",    "fileformat",  "mergealltosinglepdf",
    "picturequality",   "resizeto",        "resizeby",    "pagesize",
    "pdfversionnumber", "hidepassword",    "pdfpassword", "pdfcompressionlevel",
    "hidepassword1",    "pdffullpassword", "allowcopy",   "allowprint",
    "savein",
};

} // namespace

Status Savesettings(const OptionSet &options, PreferencesStore &preferences, CredentialStore &credentials)
{
    for (const OptionField &field : optionFields()) {
        const QString key = field.key;
        switch (field.kind) {
        case OptionKind::Popup:
            preferences.setString(key, QString::number(options.*field.popup));
            break;
        case OptionKind::CheckBox:
            preferences.setBool(key, options.*field.checkBox);
            break;
        case OptionKind::Text:
            // The preferences copy of a password goes only after a confirmed write, so a failed
            // write does not lose the one copy that may exist.
            if (!ispasswordoption(field.key))
                preferences.setString(key, options.*field.text);
            else if (credentials.write(key, options.*field.text).ok())
                preferences.remove(key);
            break;
        }
    }
    return preferences.synchronize();
}

void loadsettings(OptionSet &options, const PreferencesStore &preferences, CredentialStore &credentials)
{
    for (const char *name : kRestoreOrder) {
        // Used without a null check: names in kRestoreOrder must be exact option keys.
        const OptionField *field = findOptionField(QLatin1String(name));
        const QString key = field->key;
        // A successful read ends this option, even with an empty password; otherwise control falls
        // through to the preferences, where a password is handled like any text.
        if (ispasswordoption(field->key)) {
            const Result<QString> stored = credentials.read(key);
            if (stored.ok()) {
                options.*field->text = stored.value();
                continue;
            }
        }
        const QJsonValue value = preferences.value(key);
        switch (field->kind) {
        case OptionKind::Popup:
            // Rows are stored as decimal text, so a JSON number is ignored.
            if (value.isString())
                options.*field->popup = popupRowFromText(value.toString(), int(popupRows(key).size()));
            break;
        case OptionKind::CheckBox:
            if (value.isBool())
                options.*field->checkBox = value.toBool();
            break;
        case OptionKind::Text:
            if (value.isString())
                options.*field->text = value.toString();
            break;
        }
    }
    // Must follow the loop: a stored `picturequality` of "20" is past the last of its 20 rows,
    // becomes -1 and is set to row 4 here.
    applyRestoreFallbacks(options);
}

} // namespace sorrelin
