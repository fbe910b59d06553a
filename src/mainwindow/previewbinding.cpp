// The window's side of the page preview: what the preview is given, and the window events
// that reach it.
#include "mainwindow/mainwindow.h"

#include "mainwindow/dialogs.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/guarded.h"
#include "mainwindow/windowsplitter.h"
#include "preview/pagepreview.h"

#include <QComboBox>
#include <QItemSelectionModel>

namespace sorrelin {

void mainwindow::bindpreview()
{
    PreviewBindings b;
    b.selection = this;
    b.list = &m_list;
    b.pane = previewpic;
    b.popup = viewpageno;
    b.window = this;
    b.showmessage = [this](const QString &text) { m_services.dialogs->showMessage(text); };
    b.removerow = [this](qint64 row) { removerow(row); };
    b.rowselected = [this] { return Listbox1->selectionModel()->hasSelection(); };
    m_preview = std::make_unique<PagePreview>(std::move(b));
    previewhook = [this](qint64 row) { m_preview->goshow(row); };
    previewreset = [this] { m_preview->reset(); };

    // The splitter re-renders once, when it is let go; it is redrawn whatever the preview did.
    connect(WindowSplitter1, &WindowSplitter::SplitterReleased, this, [this] {
        guarded(nullptr, "Re-rendering the preview", [this] { m_preview->WindowSplitter1_SplitterMoved(); });
        WindowSplitter1->update();
    });
}

} // namespace sorrelin
