#pragma once
// The online sessions: the lobby, a room and a game are each an ISession;
// the room and the game, which talk to other machines, are ICommunicate
// sessions.
//
// ISession: made from a creation record whose out handle receives the new
// session's first strong handle; keeps a weak handle of itself (sub-objects
// hold that, never a strong one, so they never keep their session alive)
// and the session manager (not owned). Defaults: no members, not the host,
// an Update that does nothing.
//
// ICommunicate adds the session's event controller handles and its queue of
// deferred message handlers: receivers on the session worker wrap a payload
// in a SerialzieHandlerBase and post it (Post, any thread); the session runs
// the queue on the main thread once a frame (RunHandlers), and a handler
// that answers 0 runs again in the next frame, its payload rewound. The
// queue's lock "cont::rel" is held for a whole pass; a handler may post, and
// what it posts runs from the next frame.
//
// RegisterReceiver / UnregisterReceiver put a sub-object on a session
// controller's receiver list (Event<T> over its shared handle); the session
// keeps the returned handle to withdraw it.
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/data/SerialStream.h"
#include "base/handles/SmartPtr.h"
#include "net/session/HandlerQueue.h"
#include "net/session/SessionController.h"
#include "net/session/Users.h"

namespace net {

class ISessionManager;
class Transmit;

class ISession {
public:
    // Creation record of every session. Polymorphic, so a constructor can
    // check it was given its own kind.
    struct InitParam {
        virtual ~InitParam() = default;
        ISessionManager* manager = nullptr;
        // Out: the new session's first strong handle.
        tpk::ut::SmartPtr<ISession> session;
    };

    virtual ~ISession();
    ISession(const ISession&) = delete;
    ISession& operator=(const ISession&) = delete;

    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsHost() { return false; }
    // Replace the buffer's content; the base has no members.
    virtual void GetUsers(Users::UserList& out) { out.Clear(); }
    virtual void GetLocalUsers(Users::UserList& out) { out.Clear(); }
    virtual void Update() {}

    // A copy of the weak self handle; cannot be promoted once the session is
    // being destroyed.
    tpk::ut::WeakPtr<ISession> GetWeakHandle() const { return m_self; }
    ISessionManager* GetManager() const { return m_manager; }

    // Makes a session of type S from its record (S's constructor takes the
    // record): the record's out handle holds it, and the session its weak self.
    template <typename S, typename Record>
    static tpk::ut::SmartPtr<S> Make(Record& record) {
        record.session.Reset();
        tpk::ut::SmartPtr<S> session(new S(record));
        record.session = session;
        static_cast<ISession&>(*session).m_self = tpk::ut::WeakPtr<ISession>(session);
        return session;
    }

protected:
    explicit ISession(const InitParam& record) : m_manager(record.manager) {}

private:
    tpk::ut::WeakPtr<ISession> m_self;
    ISessionManager* m_manager;
};

class ICommunicate : public ISession {
public:
    // Base of the deferred message handlers (spelled as the engine spells it).
    class SerialzieHandlerBase : public QueueJob {
    public:
        struct RunArgs {
            StepRecord* step;
            ICommunicate* session;
        };
        explicit SerialzieHandlerBase(tpk::ut::SmartPtr<tpk::SerialStream> payload) : m_payload(std::move(payload)) {}
        ~SerialzieHandlerBase() override { m_payload.Reset(); }
        // Applies the payload: non-zero when done, 0 to be run in the next frame.
        virtual int32_t Run(const RunArgs& args) = 0;
        void Release() override { m_payload.Reset(); }
        const tpk::ut::SmartPtr<tpk::SerialStream>& Payload() const { return m_payload; }

        int32_t RunJob(StepRecord& record, void* context) final;

    private:
        tpk::ut::SmartPtr<tpk::SerialStream> m_payload;
    };

    ~ICommunicate() override;

    // The host member; empty when there is not exactly one.
    virtual Users::UserPtr GetHost() = 0;
    virtual Users::UserPtr FindUser(const UserAddress& address) = 0;
    virtual tpk::ut::SmartPtr<Transmit> CreateTransmit(const Users::UserList& members) = 0;
    virtual tpk::ut::SmartPtr<Transmit> CreateTransmitToUser(const Users::UserPtr& member) = 0;
    virtual tpk::ut::SmartPtr<Transmit> CreateTransmitToAll() = 0;

    // Any thread.
    bool PostHandler(const tpk::ut::SmartPtr<SerialzieHandlerBase>& handler, std::u16string_view name);
    // Main thread: the queue's maintenance, then one pass over every running
    // handler (each rewinds its payload first).
    void RunHandlers();
    void ClearHandlers();
    // Releases every synchronisation point of the session (none by default).
    virtual void ClearSyncPoints() {}
    HandlerQueue& Handlers() { return m_handlers; }

    // Registers a target's receiver of one code in a controller; the
    // session keeps the answer to withdraw it.
    template <typename T>
    static tpk::ut::SmartPtr<SessionController::EventBase> RegisterReceiver(
        const tpk::ut::SmartPtr<SessionController>& controller, const tpk::ut::SmartPtr<T>& target, int32_t code) {
        if (!controller || !target) return {};
        tpk::ut::SmartPtr<SessionController::EventBase> event(new SessionController::Event<T>(target, code));
        controller->AddReceiver(event);
        return event;
    }
    // Withdraws it (a registration the controller no longer lists is only
    // released) and empties the handle.
    static void UnregisterReceiver(const tpk::ut::SmartPtr<SessionController>& controller,
                                   tpk::ut::SmartPtr<SessionController::EventBase>& registration);

protected:
    explicit ICommunicate(const InitParam& record) : ISession(record) {}

private:
    HandlerQueue m_handlers;
};

}  // namespace net
