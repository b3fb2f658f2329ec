// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/CommandLineProcessor.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/OpenFolderEventHandler.h"
#include "app/OpenMostRecentRecipeHandler.h"
#include "app/PreferencesWindowController.h"
#include "app/ProgressViewController.h"
#include "app/RecipeChangesAlert.h"
#include "app/RecentRecipeList.h"
#include "app/RenameRunAlerts.h"
#include "app/SingleInstance.h"
#include "app/SplitViewController.h"
#include "core/UserInputBlockObserver.h"
#include "app/VersionCheck.h"
#include "core/AppNotification+Typed.h"
#include "core/DependencyInjectionRegistry.h"
#include "core/Preference.h"
#include "core/String+path.h"
#include "core/URL+path.h"
#include "engine/FileValidationService.h"
#include "engine/TransformationEventHandler.h"
#include "engine/TransformationQueue.h"
#include "engine/TransformationService.h"
#include "files/FileAttributeLoader.h"
#include "files/FileDataSource.h"
#include "filetable/TableViewController.h"
#include "ruleui/TransformViewController.h"
#include "ruleui/TransformViewDialogController.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "rules/Transformers.h"
#include "tokens/FileAttributeUtil.h"
#include "tokens/FileAttributesWorker.h"
#include "tokens/GPSCache.h"
#include "uikit/Alert.h"
#include "uikit/ModalAlertViewController.h"
#include "uikit/ModalIdleCondition.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <exception>

namespace {

// A view controller that is itself a widget belongs to the window it is placed
// in; the registry deletes only one never placed, and only while the
// application object exists.
template <typename T>
std::shared_ptr<T> sharedView(T* view)
{
    // The deleter holds a QPointer instead of the raw pointer it is handed, so a view already
    // deleted by the window it was placed in reads as null and is not deleted twice. A view with a
    // parent is left to Qt's object tree. Once the application object is gone, nothing is deleted.
    return std::shared_ptr<T>(view, [guard = QPointer<T>(view)](T*) {
        if (guard && !guard->parent() && QCoreApplication::instance())
            delete guard.data();
    });
}

} // namespace

// Start-up in a fixed order: plain-text answers, application identity, hand-over to a running
// instance, window and delegate, listening, and then the event loop. The launched callback, when
// set, gets the shown window just before the loop starts.
int AppDelegate::main(int argc, char* argv[], const std::function<void(MainWindow&)>& launched)
{
    // Answered before any window or hand-over, so they work without a display.
    QStringList arguments;
    // The arguments are decoded with the local 8-bit codec from argv, because
    // QCoreApplication::arguments needs an application object, which does not exist yet.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto text = CommandLineProcessor::helpOrVersionText(arguments)) {
        std::fputs(text->toLocal8Bit().constData(), stdout);
        // The exit status tells whether the text reached stdout. A flush that fails, for example
        // to a closed pipe, makes the status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brackenfold"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brackenfold"));
    QApplication::setApplicationVersion(QStringLiteral(BRACKENFOLD_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("quendrel.com"));
    QApplication::setDesktopFileName(QStringLiteral("brackenfold"));
    // Closing the last window ends the event loop only when the delegate's answer is true.
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());

    // A running Brackenfold of this user takes the request, and this start ends.
    const SingleInstance::Request request { QDir::currentPath(), QCoreApplication::arguments() };
    QString handOverProblem;
    // The lookup may record a problem in handOverProblem. It is kept for the warning below, where
    // it is preferred over the problem reported by listen.
    const QString serverName = SingleInstance::defaultServerName(&handOverProblem);
    // When a running instance accepts the working directory and arguments, this process exits with
    // 0 before any window is made.
    if (SingleInstance::handOver(serverName, request))
        return 0;
    // The instance accepts hand-overs only from listen below, after the handler is set, so no
    // request arrives before something can take it.
    SingleInstance instance(serverName);

    MainWindow window;
    // The frame is restored before the first show, so the window appears at its saved geometry.
    window.restoreFrame();
    AppDelegate delegate(&window);
    // Quitting runs applicationWillTerminate, which saves the frame and flushes the settings while
    // the event loop still exists.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // Will-finish runs before show and did-finish after it. The registry and views must exist
    // before the window appears, and the most recent recipe is opened only once the window is
    // visible.
    delegate.applicationWillFinishLaunching(request.arguments, request.workingDirectory);
    window.show();
    delegate.applicationDidFinishLaunching();
    instance.setHandler([&delegate](const SingleInstance::Request& handedOver) {
        delegate.handleArguments(handedOver.arguments, handedOver.workingDirectory);
    });
    // A failed listen does not stop this start. The instance runs alone, and the user is warned
    // that later starts will not hand over to it.
    if (!instance.listen()) {
        if (handOverProblem.isEmpty())
            handOverProblem = instance.problem();
        Alert::warning(SingleInstance::UNAVAILABLE, handOverProblem);
    }
    if (launched)
        launched(window);
    return QApplication::exec();
}

AppDelegate::AppDelegate(MainWindow* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
{
    // The observer reports each new blocked state. Work is done only when input becomes unblocked
    // and hand-overs are waiting.
    m_inputBlock = new UserInputBlockObserver([this](bool blocked) {
        if (blocked || m_waitingHandOvers.isEmpty())
            return;
        // After the unblock has reached every observer.
        MainThread::post([self = QPointer<AppDelegate>(this)] {
            if (!self)
                return;
            // std::exchange empties the queue before the replay. A hand-over queued again during
            // the replay stays for the next unblock and is not replayed twice.
            const auto waiting = std::exchange(self->m_waitingHandOvers, {});
            for (const auto& [arguments, workingDirectory] : waiting)
                self->handleArguments(arguments, workingDirectory);
        });
    }, this);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationWillFinishLaunching(const QStringList& arguments, const QString& workingDirectory)
{
    // An empty working directory falls back to this process's own current directory.
    const QString directory = workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory;
    // The terminate handler comes first, so a crash during start-up is logged. The registry is
    // filled before the service hooks, which look services up in it, and default preferences are
    // set before the objects that read them.
    registerUncaughtExceptionHandler();
    initDependencyRegistry();
    installServiceHooks();
    Preference::initDefaults();
    // Made now, so that it knows of a run that starts before it is first shown.
    PreferencesWindowController::shared();
    m_openFolderEventHandler = std::make_unique<OpenFolderEventHandler>();
    m_openMostRecentRecipeHandler = std::make_unique<OpenMostRecentRecipeHandler>();
    // Queued notifications wait while a dialog or a menu is open.
    ModalIdleCondition::install();
    // The value is remembered so that initMostRecentRecipe does not open the recent recipe over
    // one named on the command line. openFiles sets it as well.
    m_recipeRequested = CommandLineProcessor::processCommandLine(arguments, directory);
    initViews();
    openCommandLineDocuments(arguments, directory);
}

void AppDelegate::handleArguments(const QStringList& arguments, const QString& workingDirectory)
{
    // A run holds the window: a new list or recipe would change what it works on.
    if (m_inputBlock->isBlocked()) {
        // Queued hand-overs are replayed by the input-block observer once input is unblocked. The
        // window is still raised, so the user sees the run that holds it.
        m_waitingHandOvers.append({ arguments, workingDirectory });
        bringWindowToFront();
        return;
    }
    // The result is discarded here, so a later hand-over leaves m_recipeRequested unchanged.
    CommandLineProcessor::processCommandLine(arguments, workingDirectory);
    openCommandLineDocuments(arguments, workingDirectory);
    bringWindowToFront();
}

void AppDelegate::openCommandLineDocuments(const QStringList& arguments, const QString& workingDirectory)
{
    // Relative paths are resolved against the requesting process's directory, so a hand-over from
    // another directory opens the files it meant.
    const QStringList absolute = CommandLineProcessor::absoluteArguments(arguments, workingDirectory);
    const QStringList documents = CommandLineProcessor::parse(absolute).documents;
    if (!documents.isEmpty())
        openFiles(documents);
}

void AppDelegate::bringWindowToFront()
{
    if (!m_window)
        return;
    m_window->show();
    // Only the minimized flag is cleared and active is added, so a maximized or full-screen state
    // is kept. raise and activateWindow then put the window above others.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
}

void AppDelegate::initDependencyRegistry()
{
    auto& registry = DependencyInjectionRegistry::shared();
    registry.registerInstance(std::make_shared<FileDataSource>());
    auto transformers = std::make_shared<Transformers>();
    registry.registerInstance(transformers);
    const auto handler = std::make_shared<TransformationEventHandler>();
    registry.registerInstance(handler);
    registry.registerInstance(std::make_shared<RecentRecipeList>());
    // Through sharedView, once the view is placed in the window, the window owns it and the
    // registry never deletes it.
    const auto ruleBar = sharedView(new TransformViewController(transformers.get()));
    // A Rename renames only names the list has shown.
    ruleBar->setPreviewPending([weak = std::weak_ptr(handler)] {
        const auto previews = weak.lock();
        return previews && previews->isPreviewPending();
    });
    // The QPointer covers a view deleted with its window before the handler calls back.
    handler->setRenameRefused([bar = QPointer<TransformViewController>(ruleBar.get())] {
        if (bar)
            bar->renameRequestRefused();
    });
    // The view is the connection's context, so the connection ends with it. Text reaches whichever
    // MainWindow holds the view at that moment, and is dropped while the view is unplaced.
    QObject::connect(ruleBar.get(), &TransformViewController::statusMessage, ruleBar.get(),
        [bar = ruleBar.get()](const QString& text) {
            if (auto* window = qobject_cast<MainWindow*>(bar->window()))
                window->showStatusMessage(text);
        });
    registry.registerInstance(ruleBar);
    registry.registerInstance(sharedView(new TransformViewDialogController(transformers.get())));
    registry.registerInstance(std::make_shared<TableViewController>());
    registry.registerInstance(ProgressViewController::shared());
}

void AppDelegate::installServiceHooks()
{
    // These labels, with __LINE__, identify each registry lookup made below.
    const QString file = QStringLiteral("Brackenfold/AppDelegate");
    const QString function = QStringLiteral("installServiceHooks()");
    FileAttributeLoader::install(&FileAttributeUtil::loadAttributes);
    // The rule list is looked up at each call, not captured. When no list is registered, the
    // answer is false.
    FileAttributesWorker::shared().setRuleUsage([] {
        const auto transformers = DependencyInjectionRegistry::get<Transformers>(
            QStringLiteral("Brackenfold/FileAttributesWorker"), QStringLiteral("getFilesToPreload()"), __LINE__);
        return transformers && transformers->usesFileAttributes();
    });
    TransformationService::shared().setDelegate(std::make_shared<RenameRunAlerts>());
    // A folder added now would be gone at the next start: the user hears of it, once.
    Preference::store().reportNotSavedTo([](const QString& path, const QString& reason) {
        // The path and the reason fill %1 and %2 in that order.
        Alert::notice(QStringLiteral("Settings are not being saved"),
            QStringLiteral("%1\n%2\nChanges to the settings last only until Brackenfold quits.").arg(path, reason));
    });
    // A hand-edited file with one comma too many: every setting is gone, and
    // the user learns where the old file went, to mend it.
    Preference::store().reportSetAsideTo([](const QString& path, const QString& reason, const QString& keptAs) {
        Alert::notice(QStringLiteral("Settings were set aside"),
            QStringLiteral("%1\n%2\nThe file was moved to %3, and Brackenfold started with the default settings.")
                .arg(path, reason, keptAs));
    });

    // Each block runs only when its service is registered. A missing service silently skips its
    // hooks.
    if (const auto transformers = DependencyInjectionRegistry::get<Transformers>(file, function, __LINE__)) {
        transformers->setValidationCanceller(&FileValidationService::cancel);
        transformers->setAlertPresenter([](const QString& messageText, const QString& informativeText) {
            Alert::warning(messageText, informativeText);
        });
        // The list in the registry at the time, not the one of start-up.
        transformers->setRecipeRememberer([](const QUrl& url) {
            if (const auto list = DependencyInjectionRegistry::get<RecentRecipeList>(
                    QStringLiteral("Brackenfold/AppDelegate"), QStringLiteral("rememberRecipe"), __LINE__))
                list->rememberRecipeAt(url);
        });
    }
    if (const auto fileDataSource = DependencyInjectionRegistry::get<FileDataSource>(file, function, __LINE__)) {
        // Both cancellers are added, so pending attribute preloads and pending validations are
        // each cancelled.
        fileDataSource->addPendingTaskCanceller(&FileAttributesWorker::cancelPreload);
        fileDataSource->addPendingTaskCanceller(&FileValidationService::cancel);
        fileDataSource->setSortMenuSelector(&MainMenu::selectSortMenu);
    }
    if (const auto tableViewController = DependencyInjectionRegistry::get<TableViewController>(file, function, __LINE__)) {
        // High stays high, and every other priority becomes normal.
        tableViewController->setLateUpdateHook([](const File& file, LateUpdateRequester::Priority priority) {
            TransformationQueue::enqueFileTransformation(file,
                priority == LateUpdateRequester::Priority::high ? TransformationQueue::TransformationPriority::high
                                                                : TransformationQueue::TransformationPriority::normal);
        });
        // Asked at every paint: the rule list in the registry now, not the one of start-up.
        tableViewController->setSelectRuleInForce([] {
            const auto transformers = DependencyInjectionRegistry::get<Transformers>(
                QStringLiteral("Brackenfold/AppDelegate"), QStringLiteral("selectRuleInForce"), __LINE__);
            return transformers && transformers->currentSelectTransformer().has_value();
        });
    }
}

void AppDelegate::initViews()
{
    if (!m_window)
        return;
    // The delegate filters the window's events before content is set.
    m_window->installEventFilter(&m_mainWindowDelegate);
    m_window->setContentViewController(new SplitViewController);
    // The shared alert sheet observes its notifications from now on.
    ModalAlertViewController::shared();
    MainMenu::globalMenuActions();
}

void AppDelegate::applicationDidFinishLaunching()
{
    initMostRecentRecipe();
    if (m_window)
        m_window->validateMenuItems();
    VersionCheck::checkVersion();
}

void AppDelegate::initMostRecentRecipe()
{
    const QString file = QStringLiteral("Brackenfold/AppDelegate");
    const QString function = QStringLiteral("initMostRecentRecipe()");
    const auto transformers = DependencyInjectionRegistry::get<Transformers>(file, function, __LINE__);
    if (!transformers)
        return;
    const auto recentRecipeList = DependencyInjectionRegistry::get<RecentRecipeList>(file, function, __LINE__);
    if (!recentRecipeList)
        return;
    recentRecipeList->updateMenu();
    // A recipe named on the command line is opened instead.
    if (transformers->isEmpty() && !recentRecipeList->isEmpty() && !m_recipeRequested
        && Preference::boolFor(PreferenceKey::openMostRecentRecipeOnStartup)) {
        AppNotification::post(NotificationName::openMostRecentRecipe, {}, std::nullopt, function);
        return;
    }
    transformers->reset();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_window)
        m_window->saveFrame();
    GPSCache::savePending();
    // On disk before the process ends, not left to the stores' writers.
    Preference::store().flush();
    DefaultsStore::standard().flush();
}

void AppDelegate::openFiles(const QStringList& paths)
{
    Log::debug(Log::Category::ui, "Application openFiles: %{public}s", paths.join(QStringLiteral(", ")));
    // Only a single path with the recipe extension loads as a recipe. Two recipe files, for
    // example, go to the folder open below.
    if (paths.size() == 1 && String::pathExtension(paths.first()) == Recipe::RECIPE_FILE_EXTENTION) {
        m_recipeRequested = true;
        QString path = paths.first();
        // A file URL becomes a local path, and a plain path is kept as it is.
        if (path.startsWith(QLatin1String("file://")))
            path = QUrl(path).toLocalFile();
        const QPointer<AppDelegate> self(this);
        // The load is deferred to the event loop. The rule list is looked up when the load runs,
        // and if the user refuses to replace the current recipe, nothing is loaded and the window
        // is not raised.
        MainThread::post([self, path] {
            const auto transformers = DependencyInjectionRegistry::get<Transformers>(
                QStringLiteral("Brackenfold/AppDelegate"), QStringLiteral("application(_:openFiles:)"), __LINE__);
            if (!transformers || !RecipeChangesAlert::mayReplaceRecipe())
                return;
            transformers->loadRecipe(QUrl::fromLocalFile(path));
            if (self)
                self->bringWindowToFront();
        });
        return;
    }
    QStringList absolute;
    // Only absolute paths and file URLs are kept. A relative path is dropped.
    for (const QString& path : paths)
        if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("file://")))
            absolute << path;
    // The folders are appended to the current file list rather than replacing it.
    AppNotification::OpenFolder::post(URL::from(absolute), false, FileAction::append);
}

void AppDelegate::registerUncaughtExceptionHandler()
{
    // The handler is process-wide. It logs the exception text and up to 64 stack frames, then
    // aborts.
    std::set_terminate([] {
        QString what = QStringLiteral("unknown exception");
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                // Rethrowing is the only way to reach what(). An exception that is not derived
                // from std::exception keeps the text "unknown exception".
                std::rethrow_exception(current);
            } catch (const std::exception& exception) {
                what = QString::fromUtf8(exception.what());
            } catch (...) {
            }
        }
        void* frames[64];
        const int count = backtrace(frames, 64);
        QStringList symbols;
        // backtrace_symbols returns one malloc'd block for all the strings, so a single free
        // releases it. When it returns null, the stack trace is logged empty.
        if (char** names = backtrace_symbols(frames, count)) {
            for (int i = 0; i < count; ++i)
                symbols << QString::fromLocal8Bit(names[i]);
            std::free(names);
        }
        Log::fault(Log::Category::general, "%{public}@\nStack trace: %{public}s", what, symbols.join(QLatin1Char('\n')));
        // A terminate handler must not return, so the process is aborted after logging.
        std::abort();
    });
}
