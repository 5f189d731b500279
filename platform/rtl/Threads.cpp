#include "platform/rtl/Threads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
#include <exception>

namespace platform {

namespace {

struct SyncCall {
    const std::function<void()>* Call = nullptr;
    bool Done = false;
    std::exception_ptr Error;
};

// The synchronize queue and the one lock and condition every waiter of this
// unit shares.
struct SyncState {
    std::mutex Mutex;
    std::condition_variable Cv;
    std::deque<SyncCall*> Queue;
};

SyncState& Sync() {
    static SyncState* state = new SyncState;  // outlives every static that might still wait
    return *state;
}

std::atomic<bool> g_wakePosted{false};
std::once_flag g_mainOnce;
std::thread::id g_mainId;

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x51);

// Lives on the window thread; a posted wake event runs the queue there.
class SyncWaker : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        g_wakePosted.store(false);
        TThread::CheckSynchronize();
        return true;
    }
};

SyncWaker* g_waker = nullptr;  // made on the window thread with the first worker

void RememberMainThread() {
    std::call_once(g_mainOnce, [] {
        g_mainId = std::this_thread::get_id();
        g_waker = new SyncWaker;  // reachable for the program's life
        if (QCoreApplication* app = QCoreApplication::instance()) g_waker->moveToThread(app->thread());
    });
}

void PostWake() {
    if (g_waker == nullptr || QCoreApplication::instance() == nullptr) return;
    if (g_wakePosted.exchange(true)) return;
    QCoreApplication::postEvent(g_waker, new QEvent(kWakeEvent));
}

}  // namespace

bool TThread::IsMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == g_mainId;
}

TThread::TThread(bool createSuspended) {
    RememberMainThread();
    suspended_.store(createSuspended);
    if (!createSuspended) Start();
}

TThread::~TThread() {
    Terminate();
    WaitFor();
}

void TThread::Start() {
    if (started_) return;
    started_ = true;
    finished_.store(false);
    thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
    try {
        Execute();
    } catch (...) {
        // A worker's error ends the worker only.
    }
    finished_.store(true);
    NotifySynchronizeWaiters();
}

// Every change of suspended_, terminated_ and finished_ is followed by
// NotifySynchronizeWaiters: a window thread in WaitRunningSynchronize may be
// waiting for exactly that change, whichever thread makes it, and re-reads
// its condition only when notified.

void TThread::Resume() {
    {
        std::lock_guard lock(parkMutex_);
        suspended_.store(false);
    }
    parkCv_.notify_all();
    NotifySynchronizeWaiters();
    Start();
}

void TThread::Suspend() {
    {
        std::lock_guard lock(parkMutex_);
        suspended_.store(true);
    }
    NotifySynchronizeWaiters();
}

void TThread::Terminate() {
    {
        std::lock_guard lock(parkMutex_);
        terminated_.store(true);
    }
    parkCv_.notify_all();
    NotifySynchronizeWaiters();
}

bool TThread::ParkWhileSuspended() {
    std::unique_lock lock(parkMutex_);
    parkCv_.wait(lock, [this] { return !suspended_.load() || terminated_.load(); });
    return !terminated_.load();
}

void TThread::WaitFor() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) return;  // never join oneself
    if (IsMainThread()) WaitRunningSynchronize([this] { return finished_.load(); });
    thread_.join();
}

// Taking the lock after the change orders it against a waiter's check: a
// waiter that read the old state holds the lock until it waits, so the
// notification below reaches it.
void TThread::NotifySynchronizeWaiters() {
    SyncState& s = Sync();
    { std::lock_guard lock(s.Mutex); }
    s.Cv.notify_all();
}

void TThread::Synchronize(const std::function<void()>& call) {
    if (!call) return;
    if (IsMainThread()) {
        call();
        return;
    }
    SyncState& s = Sync();
    SyncCall entry;
    entry.Call = &call;
    {
        std::unique_lock lock(s.Mutex);
        s.Queue.push_back(&entry);
        s.Cv.notify_all();
    }
    PostWake();
    std::unique_lock lock(s.Mutex);
    s.Cv.wait(lock, [&entry] { return entry.Done; });
    if (entry.Error) std::rethrow_exception(entry.Error);
}

bool TThread::CheckSynchronize() {
    SyncState& s = Sync();
    std::deque<SyncCall*> batch;
    {
        std::lock_guard lock(s.Mutex);
        batch.swap(s.Queue);
    }
    if (batch.empty()) return false;
    for (SyncCall* c : batch) {
        std::exception_ptr error;
        try {
            (*c->Call)();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(s.Mutex);
        c->Error = error;
        c->Done = true;
    }
    s.Cv.notify_all();
    return true;
}

void TThread::WaitRunningSynchronize(const std::function<bool()>& done) {
    SyncState& s = Sync();
    std::unique_lock lock(s.Mutex);
    while (!done()) {
        if (!s.Queue.empty()) {
            lock.unlock();
            CheckSynchronize();
            lock.lock();
            continue;
        }
        s.Cv.wait(lock);
    }
}

}  // namespace platform
