// Printing through a real print service: a cups-pdf queue as the system's
// default printer catches each job as a PDF. The notice's text must be the
// notice's; the card table must come out on the pages its layout counts, on
// the sheet its preview showed, whatever paper the queue offers first.
#include "PrintOperator.h"
#include "TempFolder.h"

#include "cards/ui/CardTablePrintJob.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QDateTime>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

#include <memory>

using namespace mirelto;

namespace {

const QString Queue = QStringLiteral("MireltoNoticePDF");

struct Run {
    int code = -1;
    QString out;
};

Run run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput() +
                                                       process.readAllStandardError())};
}

bool schedulerRunning() {
    const Run state = run(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    return state.code == 0 && state.out.contains(QStringLiteral("is running"));
}

// Where cups-pdf puts the PDF of a job: its Out folder for the job's user, or
// the folder of anonymous jobs.
QStringList outputFolders() {
    QString out = QStringLiteral("${HOME}/PDF");
    QString anonymous = QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        for (const QString &line : QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'))) {
            const QString setting = line.trimmed();
            if (setting.startsWith(QStringLiteral("Out ")))
                out = setting.mid(4).trimmed();
            else if (setting.startsWith(QStringLiteral("AnonDirName ")))
                anonymous = setting.mid(12).trimmed();
        }
    }
    const passwd *user = getpwuid(getuid());
    const QString home = user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath();
    const QString userName = user ? QString::fromLocal8Bit(user->pw_name) : QString();
    out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), userName);
    return {out, anonymous};
}

QString newestPdfSince(const QStringList &folders, const QDateTime &since) {
    QString found;
    QDateTime newest = since;
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (file.lastModified() >= newest && file.size() > 0) {
                newest = file.lastModified();
                found = file.filePath();
            }
        }
    }
    return found;
}

// The non-empty lines of a text, without the blanks around them.
QStringList textLines(const QString &text) {
    QStringList lines;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\f")))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

// The PostScript round trip of the cups-pdf queue keeps every glyph but not
// the characters they stand for: the PDF's text shows each character of the
// notice as a stand-in character of its own (one of them a blank, which the
// text extraction drops at the start of a line); the notice's own blanks
// come back as blanks. So the printed text must be
// the notice with each character consistently replaced: the same lines, the
// same lengths, equal characters where the notice has equal characters.
bool sameTextUpToGlyphNames(const QStringList &printed, const QStringList &notice, QString *why) {
    if (printed.size() != notice.size()) {
        *why = QStringLiteral("%1 lines printed for %2 lines of the notice:\n%3")
                   .arg(printed.size())
                   .arg(notice.size())
                   .arg(printed.join(QLatin1Char('\n')));
        return false;
    }
    QHash<char32_t, char32_t> forward;
    QHash<char32_t, char32_t> backward;
    auto pair = [&](char32_t a, char32_t b) {
        if (a == U' ') // a blank of the notice is a gap on paper, not a glyph
            return b == U' ';
        if (forward.value(a, b) != b || backward.value(b, a) != a)
            return false;
        forward.insert(a, b);
        backward.insert(b, a);
        return true;
    };
    for (qsizetype i = 0; i < notice.size(); ++i) {
        const QList<uint> want = notice.at(i).toUcs4();
        const QList<uint> got = printed.at(i).toUcs4();
        const qsizetype dropped = want.size() - got.size();
        bool same = dropped >= 0;
        for (qsizetype k = 0; same && k < want.size(); ++k)
            same = pair(want.at(k), k < dropped ? U' ' : got.at(k - dropped));
        if (!same) {
            *why = QStringLiteral("line %1 “%2” printed as “%3”")
                       .arg(i)
                       .arg(notice.at(i), printed.at(i));
            return false;
        }
    }
    return true;
}

} // namespace

class TstNoticeCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void noticeComesOutOfTheDefaultPrinter();
    void cardTableComesOutOnItsPages();
    void cardTableFromThePreviewKeepsItsSheet_data();
    void cardTableFromThePreviewKeepsItsSheet();

private:
    std::unique_ptr<QProcess> m_cupsd; // only when this test started the service
    QString m_previousDefault;
};

void TstNoticeCups::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
    const QString cupsd = QStandardPaths::findExecutable(
        QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (cupsd.isEmpty())
        QSKIP("cupsd is not installed (scripts/install-deps.sh installs cups): no print service");
    if (QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty())
        QSKIP("the CUPS client programs are missing: no print service");

    if (!schedulerRunning()) {
        m_cupsd = std::make_unique<QProcess>();
        m_cupsd->setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd->start(cupsd, {QStringLiteral("-f")});
        if (!m_cupsd->waitForStarted(10000))
            QSKIP("cupsd could not be started here");
        QDeadlineTimer deadline(20000);
        while (!schedulerRunning() && !deadline.hasExpired()) {
            if (m_cupsd->state() == QProcess::NotRunning) {
                const QByteArray said = m_cupsd->readAll();
                m_cupsd.reset();
                QSKIP(qPrintable(QStringLiteral("cupsd could not be started here: %1")
                                     .arg(QString::fromLocal8Bit(said).trimmed())));
            }
            QTest::qWait(200);
        }
        if (!schedulerRunning())
            QSKIP("cupsd did not come up within 20 seconds");
    }

    const Run current = run(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    const qsizetype colon = current.out.indexOf(QLatin1Char(':'));
    if (current.code == 0 && current.out.contains(QStringLiteral("system default destination")))
        m_previousDefault = current.out.mid(colon + 1).trimmed();

    const Run added = run(QStringLiteral("lpadmin"),
                          {QStringLiteral("-p"), Queue, QStringLiteral("-E"), QStringLiteral("-v"),
                           QStringLiteral("cups-pdf:/"), QStringLiteral("-m"),
                           QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")});
    QVERIFY2(added.code == 0,
             qPrintable(QStringLiteral("lpadmin could not add the cups-pdf queue "
                                       "(is printer-driver-cups-pdf installed?): ") +
                        added.out));
    QCOMPARE(run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), Queue}).code, 0);
    QCOMPARE(QPrinterInfo::defaultPrinterName(), Queue);
}

void TstNoticeCups::cleanupTestCase() {
    run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), Queue});
    if (!m_previousDefault.isEmpty() && m_previousDefault != Queue)
        run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), m_previousDefault});
    if (m_cupsd) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(10000))
            m_cupsd->kill();
        m_cupsd->waitForFinished(5000);
    }
}

void TstNoticeCups::noticeComesOutOfTheDefaultPrinter() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext is missing (poppler-utils, in scripts/install-deps.sh)");
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    QVERIFY(store::DataFileSetup::prepare(folder.path(), &files, &errors));
    shell::FrmGen frm(files);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    schedule::MainPanel *panel = frm.mainPanel();
    QTest::keyClicks(panel->Txtborn(), QStringLiteral("2005-3-1"));
    panel->Txtjk()->selectAll();
    QTest::keyClicks(panel->Txtjk(), QStringLiteral("2005-3-21"));
    QTest::mouseClick(panel->CmdPrview(), Qt::LeftButton);
    // The operator's own last line, added by hand, is printed too.
    panel->TxtPrview()->moveCursor(QTextCursor::End);
    QTest::keyClick(panel->TxtPrview(), Qt::Key_Return);
    QTest::keyClicks(panel->TxtPrview(), QStringLiteral("Tel 0571-1234567"));
    const QString notice = panel->noticeText();

    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    QTest::mouseClick(panel->CmdPrint(), Qt::LeftButton);
    QVERIFY(frm.isEnabled());
    QVERIFY(widgets::MessageBox::shown().isEmpty());

    const QStringList folders = outputFolders();
    QString pdf;
    QTRY_VERIFY2_WITH_TIMEOUT(
        !(pdf = newestPdfSince(folders, started)).isEmpty(),
        qPrintable(QStringLiteral("no PDF appeared in %1; queue state: %2")
                       .arg(folders.join(QStringLiteral(", ")),
                            run(QStringLiteral("lpstat"), {QStringLiteral("-t")}).out)),
        60000);
    // cups-pdf writes the file while the job runs: wait until all its lines can be read.
    const QStringList expected = textLines(notice);
    QStringList printed;
    QTRY_VERIFY_WITH_TIMEOUT(
        (printed = textLines(
             run(QStringLiteral("pdftotext"),
                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                 .out))
                .size() >= expected.size(),
        20000);
    QFile::remove(pdf);
    QString why;
    QVERIFY2(sameTextUpToGlyphNames(printed, expected, &why), qPrintable(why));
}

void TstNoticeCups::cardTableComesOutOnItsPages() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QFAIL("pdfinfo is missing (poppler-utils, in scripts/install-deps.sh)");
    // A4 with 20 mm margins: 32 cards on the first page and 34 on the others,
    // so 70 cards take three pages.
    cards::CardTablePrintJob::Source source;
    source.columns = {{true, 850, 0, QStringLiteral("编号")},
                      {true, 1100, 0, QStringLiteral("父名")}};
    source.rowCount = 70;
    source.row = [](qint64 i) {
        return QStringList{QString::number(i + 1), QStringLiteral("张%1").arg(i + 1)};
    };
    cards::PageSettings a4;
    a4.top = a4.bottom = a4.left = a4.right = 20;
    cards::CardTablePrintJob job(source, a4, nullptr);
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    QVERIFY(printer.isValid());
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(job.printTo(printer));
    QCOMPARE(job.layout()->pageCount(70), 3);

    const QStringList folders = outputFolders();
    QString pdf;
    QTRY_VERIFY2_WITH_TIMEOUT(!(pdf = newestPdfSince(folders, started)).isEmpty(),
                              "no PDF of the card table appeared", 60000);
    auto pages = [&pdf] {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                                  .match(run(QStringLiteral("pdfinfo"), {pdf}).out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(pages(), 3, 20000);
    QFile::remove(pdf);
}

void TstNoticeCups::cardTableFromThePreviewKeepsItsSheet_data() {
    QTest::addColumn<int>("paperCode");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<int>("pages");
    // The queue's default paper is A4 portrait. 10 mm margins: 39 rows on
    // both sheets, 100 cards on three pages (five on A4 landscape, two on
    // A3 portrait). A landscape job comes out as the queue feeds its paper,
    // the sheet upright and the table turned on it.
    QTest::newRow("A4 portrait") << 9 << 1 << QStringLiteral("595 x 842 pts (A4)") << 3;
    QTest::newRow("A3 landscape") << 8 << 2 << QStringLiteral("842 x 1191 pts (A3)") << 3;
}

void TstNoticeCups::cardTableFromThePreviewKeepsItsSheet() {
    QFETCH(int, paperCode);
    QFETCH(int, orientation);
    QFETCH(QString, pageSize);
    QFETCH(int, pages);
    widgets::MessageBox::clear();
    cards::CardTablePrintJob::Source source;
    source.columns = {{true, 850, 0, QStringLiteral("编号")},
                      {true, 1100, 0, QStringLiteral("父名")}};
    source.rowCount = 100;
    source.row = [](qint64 i) {
        return QStringList{QString::number(20260001 + i), QStringLiteral("王建国")};
    };
    cards::PageSettings settings;
    settings.paperCode = paperCode;
    settings.orientation = orientation;
    settings.top = settings.bottom = settings.left = settings.right = 10;
    cards::CardTablePrintJob job(source, settings, nullptr);

    PrintOperator person(PrintOperator::Choice::OfferedPrinter, QString());
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(job.run());
    QCOMPARE(person.met, (QStringList{QStringLiteral("preview"), QStringLiteral("print dialog")}));
    QCOMPARE(person.previewPages, pages);
    // The title once: printing built nothing again.
    QCOMPARE(widgets::MessageBox::shown().size(), 1);

    const QStringList folders = outputFolders();
    QString pdf;
    QTRY_VERIFY2_WITH_TIMEOUT(!(pdf = newestPdfSince(folders, started)).isEmpty(),
                              "no PDF of the card table appeared", 60000);
    auto info = [&pdf](const QString &key) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(key),
                               QRegularExpression::MultilineOption)
                .match(run(QStringLiteral("pdfinfo"), {pdf}).out);
        return match.hasMatch() ? match.captured(1).trimmed() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(info(QStringLiteral("Pages")).toInt(), pages, 20000);
    QCOMPARE(info(QStringLiteral("Page size")), pageSize);
    QFile::remove(pdf);
}

QTEST_MAIN(TstNoticeCups)
#include "tst_noticecups.moc"
