// Worker threads over std::thread. A worker changes what the window thread
// owns only through Synchronize: the call is queued, the window thread's
// message loop is woken by a posted event and runs the queue
// (CheckSynchronize), and the worker waits until its call has run. A window
// thread that waits for a worker runs the queue while it waits
// (WaitRunningSynchronize), so the two never wait for each other.
//
// Suspending is cooperative: Suspend asks the worker to park at its next
// parking point (ParkWhileSuspended at the top of its loop) and Resume wakes
// it; nothing stops a thread from outside at an arbitrary place.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// Kept as values; the scheduler here gives them no effect.
enum class TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
public:
    // createSuspended: the thread starts at the first Resume; otherwise at once.
    explicit TThread(bool createSuspended);
    // A derived class must end its thread (Terminate and WaitFor) in its own
    // destructor: Execute must never outlive the derived object. The base
    // still ends one left running.
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the thread the first time; wakes it when it is parked.
    void Resume();
    // Asks the thread to park at its next parking point.
    void Suspend();
    bool Suspended() const { return suspended_.load(); }
    // Asks Execute to end; wakes a parked thread.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Waits until Execute has returned (running the synchronize queue when
    // called on the window thread), then joins. A thread never started is
    // not waited for.
    void WaitFor();
    // Execute has returned (or never ran).
    bool Finished() const { return finished_.load(); }
    TThreadPriority Priority() const { return priority_.load(); }
    void SetPriority(TThreadPriority p) { priority_.store(p); }

    // Runs call on the window thread and returns when it has run. On the
    // window thread itself the call runs at once.
    static void Synchronize(const std::function<void()>& call);
    // Runs the calls queued by Synchronize; true when one ran. Window thread only.
    static bool CheckSynchronize();
    // Waits until done() holds, running the synchronize queue meanwhile.
    // done is evaluated under the synchronize lock: a worker that changes
    // what it reads calls NotifySynchronizeWaiters afterwards.
    static void WaitRunningSynchronize(const std::function<bool()>& done);
    static void NotifySynchronizeWaiters();
    // Whether the caller runs on the window thread (the thread of the
    // application object; without one, the thread that made the first worker).
    static bool IsMainThread();

protected:
    virtual void Execute() = 0;
    // The parking point: waits while suspended and not terminated; false
    // when terminated.
    bool ParkWhileSuspended();

private:
    void Start();
    void Run();

    std::thread thread_;
    std::mutex parkMutex_;
    std::condition_variable parkCv_;
    std::atomic<bool> suspended_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{true};
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
    bool started_ = false;  // window thread only
};

}  // namespace platform
