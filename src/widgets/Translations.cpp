#include "Translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mirelto::widgets {

namespace {

// Qt's Chinese translation lacks the file types its file dialogs show (a
// folder stays "Folder"), as in the print dialog's choice of a PDF file.
class FileTypeWords : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 &&
            qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> words = {
            {"Folder", QStringLiteral("文件夹")},     {"File Folder", QStringLiteral("文件夹")},
            {"Drive", QStringLiteral("驱动器")},      {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")},   {"Alias", QStringLiteral("别名")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Unknown", QStringLiteral("未知")},
        };
        return words.value(QByteArray(sourceText));
    }
};

} // namespace

void installChineseTranslations() {
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    QCoreApplication::installTranslator(new FileTypeWords(QCoreApplication::instance()));
    // Dates and numbers in Qt's own widgets follow the same language.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

} // namespace mirelto::widgets
