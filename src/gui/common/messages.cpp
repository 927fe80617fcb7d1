/*
 * Shows notices and asks questions in boxes started with open(), which returns at once. Each
 * method first hands over to its replaceable function if one is set; otherwise it builds a box on
 * the heap and, for questions, passes the choice to the caller's callback from the box's finished
 * signal.
 */
#include "gui/common/messages.h"

#include "gui/args.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace brivano::gui {

void Messages::show(Kind kind, const QString& text) const {
    const QString title = QString::fromUtf8(APP_NAME);
    if (presenter_) {
        presenter_(kind, title, text);
        return;
    }
    QMessageBox::Icon icon = kind == Kind::Error     ? QMessageBox::Critical
                             : kind == Kind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
    // The box outlives this call, so it cannot sit on the stack; WA_DeleteOnClose frees it.
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Messages::ask(const QString& text, std::function<void(bool yes)> answer) const {
    const QString title = QString::fromUtf8(APP_NAME);
    if (asker_) {
        asker_(title, text, std::move(answer));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    // Yes and No were requested above, so button() finds both; the German labels do not depend on
    // a Qt translation being loaded.
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is also the connection's context, so the handler goes away with it. The int result
    // is ignored in favour of the clicked button.
    QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)](int) {
        QAbstractButton* clicked = box->clickedButton();
        // With no clicked button the answer is false.
        answer(clicked && box->standardButton(clicked) == QMessageBox::Yes);
    });
    box->open();
}

void Messages::ask_yes_no_cancel(const QString& text, std::function<void(Answer)> answer) const {
    if (three_way_asker_) {
        three_way_asker_(text, std::move(answer));
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, QString::fromUtf8(APP_NAME), text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent_);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)](int) {
        QAbstractButton* clicked = box->clickedButton();
        // Without a clicked button this falls back to Cancel, and a button other than Yes or No
        // ends up there too.
        QMessageBox::StandardButton which = clicked ? box->standardButton(clicked) : QMessageBox::Cancel;
        answer(which == QMessageBox::Yes ? Answer::Yes : which == QMessageBox::No ? Answer::No : Answer::Cancel);
    });
    box->open();
}

}  // namespace brivano::gui
