// The process's one connection to the sound server: one threaded main loop and one context,
// shared by the capture and the playback backends, as a host API keeps one record per server.
//
// Threads: the loop's own thread runs every callback (the context's, the streams', the timers'),
// always with the loop locked. Any other thread locks the loop (Lock) around every call marked
// "loop locked" and around everything it does with the context or its streams; Wait releases
// the lock while it waits, so that the callbacks run meanwhile. Nothing waits on the loop's
// thread. A backend takes its own locks after the loop's, never before: its calls lock the loop
// while holding none of them, so that one backend's calls and the other's callbacks never wait
// for each other.
//
// Connecting: the first Join starts the loop and connects; without a server an attempt gives up
// after a second and is tried again two seconds later, for as long as the process runs. A
// server that goes away is looked for again the same way. Clients hear of each ready context
// and of each loss.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace pulse {

// How long a backend waits for a new stream of its own to become ready.
inline constexpr pa_usec_t kStreamTimeout = 2000 * PA_USEC_PER_MSEC;

// What a backend hears of the connection. Every call runs with the loop locked, on the loop's
// thread or on the thread that joins.
class Client {
  public:
    virtual ~Client() = default;
    // The server events the client wants (Event is called for these only).
    virtual pa_subscription_mask_t Events() const { return PA_SUBSCRIPTION_MASK_NULL; }
    // The context is ready: after the first connect, after a reconnect, or at once on Join when
    // it is ready already.
    virtual void Connected(pa_context* context) = 0;
    // The context failed or could not be made; it and its streams are of no more use.
    virtual void Lost() = 0;
    // Something the client asked for in Events changed on the server.
    virtual void Event(pa_subscription_event_type_t, std::uint32_t) {}
};

class Connection {
  public:
    // The one connection; made (without a loop yet) on first use, so that a backend that asks
    // for it while being made outlives none of its streams' callbacks.
    static Connection& Instance();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Adds the client (none for a backend that needs to hear nothing) and, on the first call,
    // starts the loop and connects. Then waits up to a second, as long as settled() (called
    // with the loop locked) does not hold and the current attempt has not failed. Loop unlocked.
    void Join(Client* client, const std::function<bool()>& settled);
    // The client hears nothing more. Loop unlocked.
    void Leave(Client* client);

    // Any thread: whether the context is ready now (a snapshot).
    bool Ready() const { return ready_.load(); }

    void Lock();
    void Unlock();
    // Loop locked: the ready context, or null.
    pa_context* Context() const;
    // Loop locked, not on the loop's thread: waits until done() holds or the time is up; true
    // when done() holds.
    bool Wait(const std::function<bool()>& done, pa_usec_t timeout);
    // Loop locked: waits for the operation to finish; one that does not finish in time is
    // cancelled, so that its callback never runs. Takes the reference; false for null.
    bool Await(pa_operation* operation, pa_usec_t timeout);
    // Loop locked: wakes every Wait, to look at its condition again.
    void Signal();

    // Loop locked: timers on the loop's thread.
    pa_time_event* NewTimer(pa_usec_t after, pa_time_event_cb_t callback, void* data);
    void RestartTimer(pa_time_event* timer, pa_usec_t after);
    void FreeTimer(pa_time_event*& timer);

  private:
    Connection() = default;

    pa_mainloop_api* Api() const;
    void Start();
    void Connect();
    void DropContext();
    void Fail();
    void Subscribe();
    static void OnRetry(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* self);
    static void OnConnectTimeout(pa_mainloop_api* api, pa_time_event* e, const timeval*,
                                 void* self);
    static void OnWaitTimeout(pa_mainloop_api*, pa_time_event*, const timeval*, void* flag);
    static void OnContextState(pa_context* c, void* self);
    static void OnEvent(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index,
                        void* self);

    std::once_flag started_;
    pa_threaded_mainloop* loop_ = nullptr;
    // With the loop locked.
    pa_context* context_ = nullptr;
    pa_time_event* connectTimer_ = nullptr;
    pa_time_event* retryTimer_ = nullptr;
    bool failed_ = false;  // the current attempt failed; cleared by the next
    std::vector<Client*> clients_;
    std::atomic<bool> ready_{false};
};

}  // namespace pulse
