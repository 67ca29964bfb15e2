// Texts the operator must read whole: the comparator list's choices beside
// its arrow, 日期查询表 beside the converter's scroll bar, the title of a
// short message box, and the file chooser's columns in Chinese on a machine
// whose own language is not.
#include "TempFolder.h"

#include "cards/ui/CardPanel.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/LunarConverter.h"
#include "store/DataFiles.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/Translations.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace mirelto;

namespace {

// A part of a window as the operator sees it, when MIRELTO_GRAB_DIR asks.
void grabPart(QWidget &window, const QRect &part, const QString &name) {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (!out.isEmpty())
        window.grab(part).scaled(part.size() * 3).save(QDir(out).filePath(name));
}

} // namespace

class TstTextsWhole : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void comparatorChoicesShowWhole();
    void dateTableLabelClearOfTheScrollBar();
    void shortMessageLeavesRoomForItsTitle();
    void fileChooserColumnsInChinese();
    void qtsOwnFileListSaysFolderInChinese();

private:
    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstTextsWhole::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::installChineseTranslations(); // as the programs start
}

void TstTextsWhole::init() {
    widgets::MessageBox::setHeadless(true);
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
}

void TstTextsWhole::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

// Each comparator, 包含 the widest, fits the list's text field beside its arrow.
void TstTextsWhole::comparatorChoicesShowWhole() {
    shell::FrmGen frm(m_files);
    frm.Timer1()->stop();
    frm.labSelClick(1);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    for (const char *name : {"CobBj", "CobBj2"}) {
        auto *list = frm.findChild<QComboBox *>(QString::fromLatin1(name));
        QVERIFY(list);
        for (int i = 0; i < list->count(); ++i) {
            list->setCurrentIndex(i);
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.editable = list->isEditable();
            option.currentText = list->currentText();
            const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, list);
            const int needed = list->fontMetrics().horizontalAdvance(list->currentText());
            if (i == list->count() - 1)
                grabPart(frm,
                         list->geometry()
                             .adjusted(-100, -20, 100, 4)
                             .translated(list->mapTo(&frm, QPoint(0, 0)) - list->pos()),
                         QStringLiteral("%1-last.png").arg(QString::fromLatin1(name)));
            QVERIFY2(needed <= field.width(),
                     qPrintable(QStringLiteral("%1 “%2”: %3 px in %4")
                                    .arg(QString::fromLatin1(name), list->currentText())
                                    .arg(needed)
                                    .arg(field.width())));
        }
    }
}

// The label's centred text ends before the scroll bar that stands over it.
void TstTextsWhole::dateTableLabelClearOfTheScrollBar() {
    shell::FrmGen frm(m_files);
    frm.Timer1()->stop();
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    auto *label = frm.findChild<QLabel *>(QStringLiteral("LabDTab"));
    QScrollBar *scroll = frm.PicCtoE()->VScroll1();
    QVERIFY(label && scroll && scroll->isVisible());
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    const QRect inside = label->contentsRect();
    const int textRight = inside.left() + (inside.width() + width) / 2;
    const int scrollLeft = scroll->mapTo(&frm, QPoint(0, 0)).x();
    QVERIFY2(label->mapTo(&frm, QPoint(textRight, 0)).x() <= scrollLeft,
             qPrintable(QStringLiteral("text ends at %1, the scroll bar begins at %2")
                            .arg(label->mapTo(&frm, QPoint(textRight, 0)).x())
                            .arg(scrollLeft)));
    grabPart(frm, QRect(label->mapTo(&frm, QPoint(-20, -10)), QSize(140, 50)),
             QStringLiteral("datetable.png"));
    const int textLeft = inside.left() + (inside.width() - width) / 2;
    QVERIFY(textLeft >= inside.left());
}

// "数据输入成功。" is short; its box is still wide enough for its title in
// bold with the title bar's icon and three buttons (at least 24 px each).
void TstTextsWhole::shortMessageLeavesRoomForItsTitle() {
    widgets::MessageBox::setHeadless(false);
    widgets::MessageBox::setProgramTitle(QStringLiteral("Mirelto"));
    int width = 0;
    int titleWidth = 0;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        QFont bold = box->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
        width = box->width();
        // Under a window manager the screen shows the title bar too.
        QTest::qWait(300);
        const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
        if (!out.isEmpty() && box->screen())
            box->screen()
                ->grabWindow(0, box->frameGeometry().x(), box->frameGeometry().y(),
                             box->frameGeometry().width(), box->frameGeometry().height())
                .save(QDir(out).filePath(QStringLiteral("message-box.png")));
        box->accept();
    });
    QTimer::singleShot(5000, this, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    widgets::MessageBox::inform(nullptr, QStringLiteral("数据输入成功。"));
    QVERIFY(titleWidth > 0);
    QVERIFY2(width >= titleWidth + 4 * 24,
             qPrintable(QStringLiteral("%1 px for a title of %2 px").arg(width).arg(titleWidth)));
}

// The chooser's list: a folder is 文件夹, a file's type and date in Chinese,
// whatever language the machine speaks.
void TstTextsWhole::fileChooserColumnsInChinese() {
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("记录")));
    QFile file(m_folder->file(QStringLiteral("a.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\n");
    file.close();
    QStringList rows;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *view = dialog->findChild<QTreeView *>();
        if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) < 2)
            return;
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << model->index(r, c, view->rootIndex()).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        poll.stop();
        const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
        if (!out.isEmpty())
            dialog->grab().save(QDir(out).filePath(QStringLiteral("file-chooser.png")));
        dialog->reject();
    });
    poll.start(20);
    const QString chosen = widgets::saveFileName(nullptr, QStringLiteral("导出"),
                                                 m_folder->file(QStringLiteral("b.csv")),
                                                 QStringLiteral("CSV 文件 (*.csv)"));
    QVERIFY(chosen.isEmpty());
    QCOMPARE(rows.size(), 2);
    rows.sort();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-M-d"));
    QVERIFY2(rows.at(0).startsWith(QStringLiteral("a.csv|")) &&
                 rows.at(0).contains(QStringLiteral("|csv 文件|") + today),
             qPrintable(rows.at(0)));
    QVERIFY2(rows.at(1).startsWith(QStringLiteral("记录||文件夹|") + today),
             qPrintable(rows.at(1)));
    static const QRegularExpression english(
        QStringLiteral("Folder|File|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec"));
    for (const QString &row : rows)
        QVERIFY2(!row.contains(english), qPrintable(row));
}

// The file list of Qt's other file choosers (the print dialog's, for a PDF
// file) calls a folder 文件夹 too.
void TstTextsWhole::qtsOwnFileListSaysFolderInChinese() {
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("记录")));
    QFileSystemModel files;
    files.setRootPath(m_folder->path());
    const QModelIndex folder = files.index(m_folder->file(QStringLiteral("记录")));
    QVERIFY(folder.isValid());
    QTRY_COMPARE(files.data(folder.siblingAtColumn(2)).toString(), QStringLiteral("文件夹"));
}

QTEST_MAIN(TstTextsWhole)
#include "tst_textswhole.moc"
