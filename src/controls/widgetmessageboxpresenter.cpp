#include "controls/widgetmessageboxpresenter.h"

#include "controls/questiondialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace tamvero::controls {
namespace {

using namespace tamvero::platform;

QMessageBox::StandardButton standardButtonFor(int id)
{
    switch (id) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon iconFor(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Error:
        return QMessageBox::Critical;
    case MessageBoxIcon::Question:
        return QMessageBox::Question;
    case MessageBoxIcon::Warning:
        return QMessageBox::Warning;
    case MessageBoxIcon::Information:
        return QMessageBox::Information;
    case MessageBoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QWidget* WidgetMessageBoxPresenter::boxOwner(QObject* requested)
{
    // A box opens centred on its owner's window. A window that is not on
    // screen (a job's dialog before it shows, or after it has gone) has no
    // place to centre on: the box would open in a corner of the screen,
    // away from everything it is about. It then belongs to the window the
    // user works in; minimised windows count as on screen.
    const auto* widget = qobject_cast<QWidget*>(requested);
    QWidget* window = widget ? widget->window() : nullptr;
    if (window && window->isVisible())
        return window;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return QApplication::activeWindow();
}

MessageBoxResult WidgetMessageBoxPresenter::present(const MessageBoxRequest& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};

    QWidget* owner = boxOwner(request.owner);

    // The box lives on the heap with a guard: the nested event loop may
    // delete its owner (and so the box) before exec() returns.
    QPointer<QMessageBox> box = new QMessageBox(owner);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(request.caption);
    box->setText(request.text);
    box->setTextFormat(Qt::PlainText);
    // What a box reports (a file name, a reason) can be selected and copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The lines behind the text, in a read-only area that selects and copies.
    if (!request.detailedText.isEmpty())
        box->setDetailedText(request.detailedText);
    box->setIcon(iconFor(messageBoxIcon(request.type)));

    std::map<QAbstractButton*, int> ids;
    for (int id : messageBoxButtons(request.type))
        ids.emplace(static_cast<QAbstractButton*>(box->addButton(standardButtonFor(id))), id);
    const auto buttonOf = [&](int wanted) -> QPushButton* {
        for (const auto& [button, id] : ids) {
            if (id == wanted)
                return qobject_cast<QPushButton*>(button);
        }
        return nullptr;
    };
    const int escapeId = messageBoxEscapeButton(request.type);
    box->setDefaultButton(buttonOf(messageBoxDefaultButton(request.type)));
    box->setEscapeButton(buttonOf(escapeId));

    QCheckBox* check = nullptr;
    if (!request.checkText.isEmpty()) {
        check = new QCheckBox(request.checkText);
        check->setChecked(request.checked);
        box->setCheckBox(check);  // the box takes ownership
    }

    // A box still open when the program is asked to end closes as Esc
    // closes it.
    execQuestion(*box);
    if (!box)
        return {escapeId, false};

    MessageBoxResult result;
    const auto clicked = ids.find(box->clickedButton());
    result.id = clicked != ids.end() ? clicked->second : escapeId;
    result.checked = check && check->isChecked();
    delete box.data();
    return result;
}

MessageBoxPresenter* installWidgetMessageBoxPresenter()
{
    static WidgetMessageBoxPresenter presenter;
    return installMessageBoxPresenter(&presenter);
}

}  // namespace tamvero::controls
