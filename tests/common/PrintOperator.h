#pragma once

// An operator at the print windows: while a modal window waits, a timer
// answers the print preview (looks at it, presses print), the print dialog
// (keeps the printer it offers, or chooses printing to a file) and the file
// dialog (types the file's name), as a person would.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <functional>

class PrintOperator : public QObject {
public:
    enum class Choice { OfferedPrinter, File };

    // pdf: the file to print to when the choice is a file, or when no
    // printer is installed and the preview asks for a file name.
    PrintOperator(Choice choice, QString pdf) : m_choice(choice), m_pdf(std::move(pdf)) {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &PrintOperator::step);
        m_timer.start();
    }

    // Called with the preview each time it is met, before print is pressed;
    // returns whether to press print now.
    std::function<bool(QPrintPreviewDialog &)> atPreview = [](QPrintPreviewDialog &) {
        return true;
    };

    // What the preview showed when print was pressed.
    int previewPages = -1;
    QPageLayout previewLayout;
    // The windows met, by class name, in order.
    QStringList met;

    static QAction *action(QWidget &window, const QStringList &texts) {
        for (QAction *action : window.findChildren<QAction *>()) {
            if (texts.contains(action->text().remove(QLatin1Char('&'))))
                return action;
        }
        return nullptr;
    }

private:
    void step() {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || window == m_handled)
            return;
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(window)) {
            if (!atPreview(*preview))
                return;
            met << QStringLiteral("preview");
            m_handled = window;
            if (auto *pages = preview->findChild<QPrintPreviewWidget *>())
                previewPages = pages->pageCount();
            previewLayout = preview->printer()->pageLayout();
            if (QAction *print =
                    action(*preview, {QStringLiteral("Print"), QStringLiteral("打印")}))
                QTimer::singleShot(0, print, &QAction::trigger);
        } else if (auto *dialog = qobject_cast<QPrintDialog *>(window)) {
            met << QStringLiteral("print dialog");
            m_handled = window;
            if (m_choice == Choice::File) {
                auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
                if (printers)
                    printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
                    name->setText(m_pdf);
            }
            QTimer::singleShot(0, dialog, &QDialog::accept);
        } else if (auto *files = qobject_cast<QFileDialog *>(window)) {
            met << QStringLiteral("file dialog");
            m_handled = window;
            files->selectFile(m_pdf);
            QTimer::singleShot(0, files, &QDialog::accept);
        }
    }

    Choice m_choice;
    QString m_pdf;
    QTimer m_timer;
    QWidget *m_handled = nullptr;
};
