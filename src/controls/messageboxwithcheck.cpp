/*
 * Fills a platform message-box request from the object's texts, check state and owner, shows it
 * and keeps the check state it returns. The process defaults live in one function-local static
 * guarded by a mutex and are copied into each object when it is built, so later default changes
 * never reach existing objects.
 */
#include "controls/messageboxwithcheck.h"

#include <QWidget>

#include <mutex>

namespace tamvero::controls {
namespace {

// The mutex guards both texts, since defaults may be set and read from several threads.
struct DefaultTexts {
    std::mutex mutex;
    QString okOnly = QStringLiteral("Do not show again");
    QString choice = QStringLiteral("Do not ask again");
};

DefaultTexts& defaults()
{
    static DefaultTexts texts;
    return texts;
}

}  // namespace

CMessageBoxWithCheck::CMessageBoxWithCheck(QWidget* owner)
    : m_owner(owner), m_okOnlyText(DefaultOkOnlyText()), m_choiceText(DefaultChoiceText())
{
}

void CMessageBoxWithCheck::SetCheckBoxTexts(const QString& okOnlyText, const QString& choiceText)
{
    m_okOnlyText = okOnlyText;
    m_choiceText = choiceText;
}

QString CMessageBoxWithCheck::CheckText(unsigned type) const
{
    // Only the type's button bits decide: MB_OK gets the OK-only text, every other button set the
    // choice text.
    return (type & platform::MB_TYPEMASK) == platform::MB_OK ? m_okOnlyText : m_choiceText;
}

int CMessageBoxWithCheck::DoMessageBox(const QString& text, unsigned type, const QString& caption)
{
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = caption;
    request.type = type;
    request.checkText = CheckText(type);
    // A box starts ticked when this object's previous box came back ticked.
    request.checked = m_checked;
    request.owner = m_owner;

    const platform::MessageBoxResult result = platform::showMessageBox(request);
    // An id of 0 marks a box that was not shown: the check is cleared and the type's declining
    // button is answered.
    if (result.id == 0) {
        // Not shown: never let silence pass for Yes or Retry.
        m_checked = false;
        return platform::messageBoxRefusal(type);
    }
    m_checked = result.checked;
    return result.id;
}

void CMessageBoxWithCheck::SetDefaultCheckBoxTexts(const QString& okOnlyText,
                                                   const QString& choiceText)
{
    DefaultTexts& texts = defaults();
    std::lock_guard lock(texts.mutex);
    texts.okOnly = okOnlyText;
    texts.choice = choiceText;
}

QString CMessageBoxWithCheck::DefaultOkOnlyText()
{
    DefaultTexts& texts = defaults();
    std::lock_guard lock(texts.mutex);
    return texts.okOnly;
}

QString CMessageBoxWithCheck::DefaultChoiceText()
{
    DefaultTexts& texts = defaults();
    std::lock_guard lock(texts.mutex);
    return texts.choice;
}

}  // namespace tamvero::controls
