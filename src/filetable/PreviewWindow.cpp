// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/PreviewWindow.h"

#include "core/Number+format.h"
#include "platform/MainThread.h"
#include "platform/Task.h"
#include "uikit/AccessibleWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int CARD_ICON_SIZE = 64;

// Builds one value label of the card. Plain text keeps a file name from being read as rich text,
// mouse selection lets it be copied, and word wrap makes a long name or kind grow the card
// downward instead of widening the window.
QLabel* cardLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// An invalid date, such as a birth time the file system does not keep, shows as a dash. A valid
// one is converted to local time and written in the user's locale's long format.
QString dateText(const QDateTime& date)
{
    return date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::LongFormat) : QStringLiteral("—");
}

// Large raw photos fit; the reads end at the deadline or when the application quits.
constexpr ReadableFile::Limits PREVIEW_LIMITS { std::chrono::seconds(5), 256 * 1024 * 1024 };

// Tries to decode the file as an image through the descriptor ReadableFile already holds. It
// returns false, leaving `preview` untouched, when no format recognises the bytes or decoding
// gives a null image, and load then tries text. Auto-transform applies the orientation stored in
// the image, so photos stand upright.
bool readImage(ReadableFile& file, PreviewWindow::Preview& preview)
{
    const std::unique_ptr<QIODevice> device = file.ioDevice();
    QImageReader reader(device.get());
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return false;
    // Large pictures are decoded at the size shown; the reader's allocation
    // limit refuses pictures whose pixels would not fit in memory.
    const QSize size = reader.size();
    // Example: a 6000 × 4000 photo is decoded at 2048 × 1365, with the aspect ratio kept. An
    // invalid size, from a format that cannot tell it before decoding, skips the scaling.
    if (size.isValid() && (size.width() > PreviewWindow::MAX_IMAGE_SIDE || size.height() > PreviewWindow::MAX_IMAGE_SIDE))
        reader.setScaledSize(size.scaled(PreviewWindow::MAX_IMAGE_SIDE, PreviewWindow::MAX_IMAGE_SIDE, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return false;
    preview.image = std::move(image);
    preview.content = PreviewWindow::Content::image;
    return true;
}

// Accepts only content the MIME database places under text/plain, with no NUL byte in the bytes
// read. On a decoding error the whole head is taken as Latin-1, which maps every byte to a
// character. load ignores the result: a false leaves the preview a card.
bool readText(const QByteArray& head, bool truncated, const QMimeType& type, PreviewWindow::Preview& preview)
{
    if (!type.inherits(QStringLiteral("text/plain")) || head.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(head);
    // A cut through a character at the limit is no fault; other bad bytes mean another encoding.
    if (utf8.hasError())
        text = QString::fromLatin1(head);
    preview.text = std::move(text);
    // Tells present to end the shown text with an ellipsis line.
    preview.textTruncated = truncated;
    preview.content = PreviewWindow::Content::text;
    return true;
}

} // namespace

// Qt::Tool makes this a tool window. The child widgets are owned by the window or the card and go
// with it. The four pages are stacked in the order empty, image, text, card, and setCurrentWidget
// picks the one shown.
PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_pages(new QStackedWidget(this))
    , m_emptyView(new QLabel(QStringLiteral("No file selected"), this))
    , m_imageView(new QLabel(this))
    , m_textView(new QPlainTextEdit(this))
    , m_card(new QWidget(this))
    , m_cardIcon(new QLabel(m_card))
    , m_cardName(cardLabel(m_card, QStringLiteral("cardName")))
    , m_cardKind(cardLabel(m_card, QStringLiteral("cardKind")))
    , m_cardSize(cardLabel(m_card, QStringLiteral("cardSize")))
    , m_cardCreated(cardLabel(m_card, QStringLiteral("cardCreated")))
    , m_cardModified(cardLabel(m_card, QStringLiteral("cardModified")))
    , m_openButton(new QPushButton(QStringLiteral("Open with default application"), m_card))
{
    AccessibleWindow::install();
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Quick Look"));
    setAccessibleName(QStringLiteral("Quick Look"));
    resize(640, 480);

    m_emptyView->setObjectName(QStringLiteral("emptyPreview"));
    m_emptyView->setAlignment(Qt::AlignCenter);
    m_imageView->setObjectName(QStringLiteral("imagePreview"));
    m_imageView->setAccessibleName(QStringLiteral("Image preview"));
    m_imageView->setAlignment(Qt::AlignCenter);
    // A label with a pixmap would otherwise keep the window at least as large as the pixmap. With
    // a 1 × 1 minimum the window can shrink, and resizeEvent scales the image down to the new
    // size.
    m_imageView->setMinimumSize(1, 1);
    m_textView->setObjectName(QStringLiteral("textPreview"));
    m_textView->setAccessibleName(QStringLiteral("Text preview"));
    m_textView->setReadOnly(true);
    // Without wrapping and in a fixed-width font, columns in the text stay aligned and long lines
    // scroll sideways.
    m_textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_card->setObjectName(QStringLiteral("cardPreview"));
    m_card->setAccessibleName(QStringLiteral("File facts"));
    QFont nameFont = m_cardName->font();
    nameFont.setBold(true);
    m_cardName->setFont(nameFont);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_openButton->setAccessibleName(QStringLiteral("Open with default application"));
    m_openButton->setToolTip(QStringLiteral("Open the file with the desktop's application for its kind"));
    auto* facts = new QFormLayout;
    facts->addRow(QStringLiteral("Kind:"), m_cardKind);
    facts->addRow(QStringLiteral("Size:"), m_cardSize);
    facts->addRow(QStringLiteral("Created:"), m_cardCreated);
    facts->addRow(QStringLiteral("Modified:"), m_cardModified);
    auto* cardLayout = new QVBoxLayout(m_card);
    // The stretches above and below hold the card's contents in the vertical middle of the page.
    cardLayout->addStretch(1);
    cardLayout->addWidget(m_cardIcon, 0, Qt::AlignHCenter);
    cardLayout->addWidget(m_cardName, 0, Qt::AlignHCenter);
    cardLayout->addLayout(facts);
    cardLayout->addWidget(m_openButton, 0, Qt::AlignHCenter);
    cardLayout->addStretch(1);

    m_pages->addWidget(m_emptyView);
    m_pages->addWidget(m_imageView);
    m_pages->addWidget(m_textView);
    m_pages->addWidget(m_card);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    connect(m_openButton, &QPushButton::clicked, this, [this] { openWithDefaultApplication(); });
}

// Runs on a worker thread from setPath, so it touches no widget and only fills a Preview value.
// The content stays card unless readImage or readText changes it.
PreviewWindow::Preview PreviewWindow::load(const QString& path, std::optional<ReadableFile::Identity> listed)
{
    Preview preview;
    preview.path = path;
    const QFileInfo info(path);
    // A path whose file name is empty, such as one ending in a separator, is shown whole.
    preview.name = info.fileName().isEmpty() ? path : info.fileName();
    // exists() follows links, so a link to nothing reports false. isSymLink keeps such a link
    // counted as present; it gets a card.
    preview.exists = info.exists() || info.isSymLink();
    if (!preview.exists) {
        preview.kind = QStringLiteral("The file is no longer there");
        return preview;
    }
    preview.isDirectory = info.isDir();
    preview.size = info.size();
    preview.created = info.birthTime();
    preview.modified = info.lastModified();
    // The file is opened once, and only a regular file, the one listed: its
    // type is told from the bytes read through that descriptor, never by
    // opening the name again, which may lead to a pipe by now.
    const std::unique_ptr<ReadableFile> file
        = preview.isDirectory ? nullptr : ReadableFile::open(path, PREVIEW_LIMITS, listed);
    // For a folder, or when ReadableFile::open gives nothing, no bytes were read, so the kind
    // comes from the name's extension alone.
    if (!file) {
        preview.kind = preview.isDirectory
            ? QStringLiteral("Folder")
            : QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
        return preview;
    }
    // The head holds at most TEXT_LIMIT bytes: a 10 KB file gives 10240, a 1 MB file 65536. A
    // shorter read shrinks the buffer to the bytes actually read, and a negative count leaves it
    // empty.
    QByteArray head(qsizetype(std::min<qint64>(file->size(), TEXT_LIMIT)), Qt::Uninitialized);
    head.truncate(qsizetype(std::max<qint64>(file->readAt(0, head.data(), head.size()), 0)));
    const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(path, head);
    preview.kind = type.comment();
    // The size reported by the opened descriptor replaces the one from the name's file info.
    preview.size = file->size();
    if (!readImage(*file, preview))
        readText(head, file->size() > head.size(), type, preview);
    return preview;
}

// Each call raises m_ticket, so the result of any earlier, still running load compares unequal and
// is dropped. An empty path shows the empty page at once, and its increment also discards a
// pending load.
void PreviewWindow::setPath(const QString& path, std::optional<ReadableFile::Identity> listed)
{
    m_path = path;
    const quint64 ticket = ++m_ticket;
    if (path.isEmpty()) {
        m_loading = false;
        showEmpty();
        return;
    }
    m_loading = true;
    setWindowTitle(QFileInfo(path).fileName());
    // The QPointer lets the posted callback notice that the window was deleted before it ran.
    QPointer<PreviewWindow> self(this);
    // load runs off the main thread; its result is handed to the main thread, where the widgets
    // may be changed.
    TaskHandle::detached([self, ticket, path, listed](std::stop_token) {
        Preview preview = load(path, listed);
        MainThread::post([self, ticket, preview = std::move(preview)] {
            // Only the preview of the file asked for last is shown.
            if (!self || ticket != self->m_ticket)
                return;
            self->m_loading = false;
            self->present(preview);
        });
    });
}

void PreviewWindow::showEmpty()
{
    m_content = Content::none;
    // A null image makes scaleImage and resizeEvent do nothing.
    m_image = QImage();
    setWindowTitle(QStringLiteral("Quick Look"));
    m_pages->setCurrentWidget(m_emptyView);
}

// Image and text return early. None and card both fall through to build the card, and m_content is
// set to card, so a Preview with content none still shows the card.
void PreviewWindow::present(const Preview& preview)
{
    m_content = preview.content;
    // The full decoded image is kept so that every resize scales from it, not from the already
    // shrunk pixmap.
    m_image = preview.image;
    switch (preview.content) {
    case Content::image:
        scaleImage();
        // The tooltip gives the decoded size, which for a large picture is the reduced one, such
        // as 2048 × 1365.
        m_imageView->setToolTip(QStringLiteral("%1 × %2").arg(m_image.width()).arg(m_image.height()));
        m_pages->setCurrentWidget(m_imageView);
        return;
    case Content::text:
        m_textView->setPlainText(preview.textTruncated ? preview.text + QStringLiteral("\n…") : preview.text);
        m_pages->setCurrentWidget(m_textView);
        return;
    case Content::none:
    case Content::card:
        break;
    }
    m_content = Content::card;
    const QFileInfo info(preview.path);
    // A missing file gets the generic file icon, since there is nothing for the provider to look
    // at.
    const QIcon icon = preview.exists ? QFileIconProvider().icon(info) : QFileIconProvider().icon(QFileIconProvider::File);
    m_cardIcon->setPixmap(icon.pixmap(CARD_ICON_SIZE, CARD_ICON_SIZE));
    m_cardName->setText(preview.name);
    m_cardKind->setText(preview.kind);
    m_cardSize->setText(preview.isDirectory || !preview.exists ? QStringLiteral("—") : Number::formattedFileSize(preview.size));
    m_cardCreated->setText(dateText(preview.created));
    m_cardModified->setText(dateText(preview.modified));
    m_openButton->setEnabled(preview.exists);
    m_pages->setCurrentWidget(m_card);
}

// The target is the label's size, capped at the image's own logical size so a small image is never
// enlarged. It is multiplied by the screen's pixel ratio for sharpness. Example: a 600 × 400
// label, a 2048 × 1365 image and a ratio of 2 give a 1200 × 800 pixmap drawn at 600 × 400.
void PreviewWindow::scaleImage()
{
    if (m_image.isNull())
        return;
    const QSize area = m_imageView->size().boundedTo(m_image.size() / m_image.devicePixelRatio());
    const qreal scale = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(m_image.scaled(area * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(scale);
    m_imageView->setPixmap(pixmap);
}

// Only an image depends on the window size; text and card pages lay themselves out.
void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content == Content::image)
        scaleImage();
}

bool PreviewWindow::event(QEvent* event)
{
    // A tool window leaves the keys no control of it took to its main
    // window's shortcuts: taken here, they reach keyPressEvent and end there.
    if (event->type() == QEvent::ShortcutOverride && !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Quit)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Escape:
        // The window is only hidden, so the controller shows the same one again.
        hide();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The table moves its selection and the preview follows it. With
        // Ctrl, Alt or Meta the key is a command, which the preview does not take.
        if (m_responder && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // A copy is sent so the table handles it as its own key press. sendEvent delivers it
            // at once, before this method returns.
            QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), event->text());
            QApplication::sendEvent(m_responder, &forwarded);
            return;
        }
        break;
    default:
        break;
    }
    // Other keys, and navigation keys held with Ctrl, Alt or Meta, go to the default handling.
    QWidget::keyPressEvent(event);
}

void PreviewWindow::openWithDefaultApplication()
{
    // m_path is set by setPath at once, so the button opens the newest file even while its preview
    // is still loading.
    if (!m_path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_path));
}
