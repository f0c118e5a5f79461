#include "platform/pulse/Connection.h"

#include <algorithm>

namespace pulse {

namespace {

constexpr pa_usec_t kConnectTimeout = 1000 * PA_USEC_PER_MSEC;  // an attempt gives up after this
constexpr pa_usec_t kRetryDelay = 2000 * PA_USEC_PER_MSEC;      // and is tried again after this

}  // namespace

Connection& Connection::Instance() {
    static Connection connection;
    return connection;
}

Connection::~Connection() {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_lock(loop_);
    FreeTimer(connectTimer_);
    FreeTimer(retryTimer_);
    clients_.clear();
    DropContext();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void Connection::Join(Client* client, const std::function<bool()>& settled) {
    std::call_once(started_, [this] { Start(); });
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_lock(loop_);
    if (client != nullptr) {
        clients_.push_back(client);
        if (Context() != nullptr) {
            Subscribe();
            client->Connected(context_);
        }
    }
    Wait([&] { return settled() || failed_; }, kConnectTimeout);
    pa_threaded_mainloop_unlock(loop_);
}

void Connection::Leave(Client* client) {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_lock(loop_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    pa_threaded_mainloop_unlock(loop_);
}

void Connection::Lock() {
    if (loop_ != nullptr) pa_threaded_mainloop_lock(loop_);
}

void Connection::Unlock() {
    if (loop_ != nullptr) pa_threaded_mainloop_unlock(loop_);
}

pa_context* Connection::Context() const {
    if (context_ == nullptr || pa_context_get_state(context_) != PA_CONTEXT_READY) return nullptr;
    return context_;
}

bool Connection::Wait(const std::function<bool()>& done, pa_usec_t timeout) {
    bool timedOut = false;
    pa_time_event* timer = NewTimer(timeout, OnWaitTimeout, &timedOut);
    while (!done() && !timedOut) pa_threaded_mainloop_wait(loop_);
    Api()->time_free(timer);
    return done();
}

bool Connection::Await(pa_operation* operation, pa_usec_t timeout) {
    if (operation == nullptr) return false;
    bool done = Wait(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeout);
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return done;
}

void Connection::Signal() {
    pa_threaded_mainloop_signal(loop_, 0);
}

pa_time_event* Connection::NewTimer(pa_usec_t after, pa_time_event_cb_t callback, void* data) {
    timeval tv;
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, after);
    return Api()->time_new(Api(), &tv, callback, data);
}

void Connection::RestartTimer(pa_time_event* timer, pa_usec_t after) {
    timeval tv;
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, after);
    Api()->time_restart(timer, &tv);
}

void Connection::FreeTimer(pa_time_event*& timer) {
    if (timer != nullptr) Api()->time_free(timer);
    timer = nullptr;
}

pa_mainloop_api* Connection::Api() const {
    return pa_threaded_mainloop_get_api(loop_);
}

void Connection::Start() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_set_name(loop_, "zembrel-pulse");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        return;
    }
    pa_threaded_mainloop_lock(loop_);
    Connect();
    pa_threaded_mainloop_unlock(loop_);
}

// Everything below runs with the loop locked (on its thread, or a joining one's).
void Connection::Connect() {
    failed_ = false;
    context_ = pa_context_new(Api(), "Zembrel");
    if (context_ == nullptr) {
        Fail();
        return;
    }
    pa_context_set_state_callback(context_, OnContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        Fail();
        return;
    }
    connectTimer_ = NewTimer(kConnectTimeout, OnConnectTimeout, this);
}

void Connection::DropContext() {
    if (context_ == nullptr) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// No server: the clients lose what they had, and a quiet retry comes later. The failed context
// is dropped then, out of its own callbacks.
void Connection::Fail() {
    failed_ = true;
    ready_.store(false);
    FreeTimer(connectTimer_);
    for (Client* client : clients_) client->Lost();
    if (retryTimer_ == nullptr) retryTimer_ = NewTimer(kRetryDelay, OnRetry, this);
    Signal();
}

// The events every client asks for, on the one context.
void Connection::Subscribe() {
    unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
    for (const Client* client : clients_) mask |= client->Events();
    if (mask == PA_SUBSCRIPTION_MASK_NULL) return;
    pa_context_set_subscribe_callback(context_, OnEvent, this);
    auto events = static_cast<pa_subscription_mask_t>(mask);
    if (pa_operation* o = pa_context_subscribe(context_, events, nullptr, nullptr)) {
        pa_operation_unref(o);
    }
}

void Connection::OnRetry(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* self) {
    auto* c = static_cast<Connection*>(self);
    api->time_free(e);
    c->retryTimer_ = nullptr;
    c->DropContext();
    c->Connect();
}

void Connection::OnConnectTimeout(pa_mainloop_api* api, pa_time_event* e, const timeval*,
                                  void* self) {
    auto* c = static_cast<Connection*>(self);
    api->time_free(e);
    c->connectTimer_ = nullptr;
    if (c->Context() == nullptr) {
        c->DropContext();
        c->Fail();
    }
}

void Connection::OnWaitTimeout(pa_mainloop_api*, pa_time_event*, const timeval*, void* flag) {
    *static_cast<bool*>(flag) = true;
    Instance().Signal();
}

void Connection::OnContextState(pa_context* context, void* self) {
    auto* c = static_cast<Connection*>(self);
    if (context != c->context_) return;
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            c->FreeTimer(c->connectTimer_);
            c->ready_.store(true);
            c->Subscribe();
            for (Client* client : c->clients_) client->Connected(context);
            c->Signal();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            c->Fail();
            break;
        default:
            break;
    }
}

void Connection::OnEvent(pa_context* context, pa_subscription_event_type_t type,
                         std::uint32_t index, void* self) {
    auto* c = static_cast<Connection*>(self);
    if (context != c->context_) return;
    for (Client* client : c->clients_) {
        if (pa_subscription_match_flags(client->Events(), type)) client->Event(type, index);
    }
}

}  // namespace pulse
