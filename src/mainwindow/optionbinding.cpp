// The window's options: its controls read into an option set and set from one, one loop over
// the option table, and the commands that store and restore them.
#include "mainwindow/optionbinding.h"

#include "mainwindow/dialogs.h"
#include "mainwindow/mainwindow.h"
#include "options/settingsstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace sorrelin {

namespace {

// A failed cast gives null and so false, which leaves out a control whose name matches an option
// but whose class does not. The static_casts in eachoption() are valid because of this check.
bool fits(const QWidget *control, OptionKind kind)
{
    switch (kind) {
    case OptionKind::Popup:
        return qobject_cast<const QComboBox *>(control);
    case OptionKind::CheckBox:
        return qobject_cast<const QCheckBox *>(control);
    case OptionKind::Text:
        return qobject_cast<const QLineEdit *>(control);
    }
    return false;
}

// Calls `popup`, `box` or `text` with each option that has its control, and that control.
template <typename Popup, typename Box, typename Text>
void eachoption(const QWidget *root, Popup popup, Box box, Text text)
{
    const std::array<QWidget *, kOptionCount> controls = optioncontrols(root);
    for (size_t i = 0; i < controls.size(); ++i) {
        // optioncontrols() fills its slots in the order of optionFields(), so index i means the
        // same option in both arrays.
        const OptionField &field = optionFields()[i];
        if (!controls[i])
            continue;
        switch (field.kind) {
        case OptionKind::Popup:
            popup(field.popup, static_cast<QComboBox *>(controls[i]));
            break;
        case OptionKind::CheckBox:
            box(field.checkBox, static_cast<QCheckBox *>(controls[i]));
            break;
        case OptionKind::Text:
            text(field.text, static_cast<QLineEdit *>(controls[i]));
            break;
        }
    }
}

} // namespace

std::array<QWidget *, kOptionCount> optioncontrols(const QWidget *root)
{
    std::array<QWidget *, kOptionCount> controls{};
    const auto &fields = optionFields();
    for (QWidget *control : root->findChildren<QWidget *>()) {
        // findChildren() walks all descendants, hidden ones too. If two fitting controls share a
        // name, the later one takes the slot.
        const OptionField *field = findOptionField(control->objectName(), Qt::CaseInsensitive);
        if (field && fits(control, field->kind))
            controls[size_t(field - fields.data())] = control;
    }
    return controls;
}

OptionSet readoptions(const QWidget *root)
{
    // An option without a control is returned as OptionSet's default construction leaves it.
    OptionSet o;
    eachoption(
        root, [&](int OptionSet::*popup, QComboBox *c) { o.*popup = c->currentIndex(); },
        [&](bool OptionSet::*box, QCheckBox *c) { o.*box = c->isChecked(); },
        [&](QString OptionSet::*text, QLineEdit *c) { o.*text = c->text(); });
    return o;
}

void writeoptions(const QWidget *root, const OptionSet &o)
{
    // A control given a new value emits its change signal at once, so connected slots run while
    // later controls still hold their old values.
    eachoption(
        root, [&](int OptionSet::*popup, QComboBox *c) { c->setCurrentIndex(o.*popup); },
        [&](bool OptionSet::*box, QCheckBox *c) { c->setChecked(o.*box); },
        [&](QString OptionSet::*text, QLineEdit *c) { c->setText(o.*text); });
}

OptionSet mainwindow::currentoptions() const
{
    return readoptions(m_content);
}

void mainwindow::applyoptions(const OptionSet &o)
{
    writeoptions(m_content, o);
}

void mainwindow::Savesettings()
{
    Savesettings(currentoptions());
}

void mainwindow::Savesettings(const OptionSet &options)
{
    const Status saved = sorrelin::Savesettings(options, *m_services.preferences, *m_services.credentials);
    if (saved.ok()) {
        m_toldSettingsFailure.clear();
    } else if (saved.error() != m_toldSettingsFailure) {
        m_toldSettingsFailure = saved.error();
        m_services.dialogs->showMessage(QStringLiteral("The settings could not be saved: %1.").arg(saved.error()));
    }
}

void mainwindow::loadsettings()
{
    // Starting from the controls' values means that an option the store leaves untouched is
    // written back unchanged.
    OptionSet o = currentoptions();
    sorrelin::loadsettings(o, *m_services.preferences, *m_services.credentials);
    applyoptions(o);
}

void mainwindow::loadfromxml()
{
    OptionSet o = currentoptions();
    sorrelin::loadfromxml(o, *m_services.dialogs, *this, [this](const OptionSet &loaded) { applyoptions(loaded); });
}

void mainwindow::savetoxml()
{
    sorrelin::savetoxml(currentoptions(), *m_services.dialogs);
}

} // namespace sorrelin
