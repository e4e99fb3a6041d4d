/*
 * Builds the help window: a contents list beside a QTextBrowser that shows HTML pages compiled
 * into the help resource under qrc:/help/. pages() is the one list of known files, and the
 * contents list and showPage's check both rely on it. Anything that reads the resource first calls
 * loadGuideResources, so the resource is registered before a page is opened. Navigation history
 * lives in the browser, and its signals turn the Back and Forward buttons on and off.
 */
#include "TformHelp.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The pages live in this static library's resource, which a static library must bring in by name
// (outside any namespace).
static void loadGuideResources()
{
    // A function-local static set by a lambda runs Q_INIT_RESOURCE once per process, however often
    // pageFor and the constructor call this, and C++ makes that first initialisation thread-safe.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)loaded;
}

namespace {

// Base of every page URL: showPage appends a name such as "billing.html" to get
// qrc:/help/billing.html.
const QString Root = QStringLiteral("qrc:/help/");

} // namespace

QList<QPair<QString, QString>> TformHelp::pages()
{
    return {
        {QStringLiteral("index.html"), QStringLiteral("Contents")},
        {QStringLiteral("getting-started.html"), QStringLiteral("Getting started")},
        {QStringLiteral("front-desk.html"), QStringLiteral("The daily front-desk flow")},
        {QStringLiteral("billing.html"), QStringLiteral("The billing cycle")},
        {QStringLiteral("collections.html"), QStringLiteral("The collection list")},
        {QStringLiteral("keys.html"), QStringLiteral("Keys of each window")},
        {QStringLiteral("tollmarkctl.html"), QStringLiteral("Batch work from the command line")},
    };
}

// Reads keys.html as text and looks for the literal anchor name="<windowName>". For
// "TformPatientList" it returns "keys.html#TformPatientList". An empty name, an unreadable file or
// a missing anchor each fall back to the contents page.
QString TformHelp::pageFor(const QString& windowName)
{
    // This is static and can run before any help window exists, so it registers the resource
    // itself before QFile opens the :/help path.
    loadGuideResources();
    QFile keys(QStringLiteral(":/help/keys.html"));
    if (!windowName.isEmpty() && keys.open(QIODevice::ReadOnly)
        && QString::fromUtf8(keys.readAll()).contains(QStringLiteral("name=\"%1\"").arg(windowName)))
        return QStringLiteral("keys.html#") + windowName;
    return QStringLiteral("index.html");
}

// Qt::Window makes this a top-level window even when it is given a parent.
TformHelp::TformHelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    loadGuideResources();
    setObjectName(QStringLiteral("TformHelp"));
    setWindowTitle(QStringLiteral("Tollmark Help"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    auto* forward = new QPushButton(QStringLiteral("&Forward"), this);
    auto* home = new QPushButton(QStringLiteral("&Contents"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {back, forward, home})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(close);
    layout->addLayout(bar);

    auto* splitter = new QSplitter(this);
    m_contents = new QListWidget(splitter);
    m_contents->setObjectName(QStringLiteral("lstContents"));
    for (const auto& [file, title] : pages()) {
        auto* item = new QListWidgetItem(title, m_contents);
        // The shown text is the title, and the file name rides in Qt::UserRole for the activation
        // handlers to open.
        item->setData(Qt::UserRole, file);
    }
    m_browser = new QTextBrowser(splitter);
    m_browser->setObjectName(QStringLiteral("txtPage"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setSearchPaths({QStringLiteral(":/help")});
    splitter->addWidget(m_contents);
    splitter->addWidget(m_browser);
    // Only the browser grows when the window is resized, so the contents list keeps its width.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 570});
    layout->addWidget(splitter, 1);

    // Activation (Enter, or a double click) and a single click are both connected, so either one
    // opens the item's page.
    connect(m_contents, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showPage(item->data(Qt::UserRole).toString()); });
    connect(m_contents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showPage(item->data(Qt::UserRole).toString()); });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(home, &QPushButton::clicked, this, [this] { showPage(QStringLiteral("index.html")); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
    // The buttons start disabled because the first page has no history yet, and the availability
    // signals only fire when history changes.
    back->setEnabled(false);
    forward->setEnabled(false);
    resize(820, 600);
    showPage(QStringLiteral("index.html"));
}

void TformHelp::showPage(const QString& page)
{
    // The fragment is dropped for the check only: "keys.html#TformPatientList" gives "keys.html",
    // which is what pages() lists.
    const QString file = page.section(u'#', 0, 0);
    bool known = false;
    for (const auto& p : pages())
        known = known || p.first == file;
    // A known file keeps its fragment, so the browser scrolls to the anchor. An unknown file loads
    // the contents page instead.
    m_browser->setSource(QUrl(Root + (known ? page : QStringLiteral("index.html"))));
    m_browser->setFocus();
}

QString TformHelp::currentPage() const
{
    const QUrl url = m_browser->source();
    // Reverses showPage: qrc:/help/keys.html#X gives the last path segment "keys.html" plus "#X".
    QString page = url.path().section(u'/', -1);
    if (url.hasFragment())
        page += u'#' + url.fragment();
    return page;
}
