#pragma once
// The chat of a room with an attached channel: phrases (kind 0) and free
// texts (kind 1) between the machines of the room, handed to the room's chat
// observers, and the room's voice chat stepped on the worker.
//
// A message is code 0x2200 (channel 2, kind 2), sent reliably: the guest
// flag of the speaking member, the kind and the body (a byte block of at
// most 1024 bytes; the body is the observers' business). Raw packets of the
// channel carry a chat message behind a first byte 4, or voice behind a
// first byte 5. A phrase goes to every member; a free text only to members
// in chat state 2, and not at all while the player's free text is
// restricted (Send then answers 1 all the same).
//
// What is received is checked first: the sender is the member the channel
// names (or that machine's guest when the guest flag is set), never a
// member the payload could name; a free text from a member not in chat
// state 2, a body over 1024 bytes, an unknown kind or a malformed payload is
// dropped with a trace line. Received messages wait in a queue (lock
// "slip_mutex") until the room's frame step hands them to the observers: the
// observer list is copied under the lock and the observers are called
// outside it, on the main thread; a free text is withheld from every
// observer when its sender is no longer a member or any local member blocks
// it.
//
// Threads: Receive, ReceiveRaw and Step (the idle job "Chat", level 0: the
// voice chat's turn) on the session worker; Send, AddObserver and Deliver on
// the main thread. Ownership: the room's attachment, the idle job and the
// controller's receiver hold it; it holds the room and its observers weakly.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/threads/SpinLock.h"
#include "net/session/Room.h"

namespace net {

// Something that reads the room's chat (the online facade's chat room, the
// console's store room).
class IRoom::ChatObserver {
public:
    virtual ~ChatObserver() = default;
    // A delivered message: the speaking member's address in this machine's
    // numbering, the kind and the body (main thread).
    virtual void OnMessage(const UserAddress& sender, int32_t kind, const uint8_t* body, uint32_t length) = 0;
};

class IRoom::Chat final : public InstanceObject<IRoom::Chat> {
public:
    static constexpr int32_t kKind = 2;
    static constexpr uint32_t kCode = 0x2200;  // (channel 2 * 16 + kind 2) * 256
    static constexpr int32_t kPhrase = 0;
    static constexpr int32_t kFreeText = 1;
    static constexpr uint32_t kMaxBody = 1024;
    static constexpr uint8_t kRawText = 4;
    static constexpr uint8_t kRawVoice = 5;
    static constexpr uint64_t kStreamCapacity = 96;

    struct Message {
        int32_t kind = 0;
        UserAddress sender;
        std::vector<uint8_t> body;
    };
    // The controller's receiver of code 0x2200 and of raw packets.
    class Registration;

    explicit Chat(tpk::ut::WeakPtr<ISession> room);
    ~Chat() override;

    void AddObserver(const tpk::ut::WeakPtr<ChatObserver>& observer);
    // 1 sent (or a restricted free text left unsent), 0 not sent.
    uint8_t Send(const Users::UserPtr& member, int32_t kind, const uint8_t* body, uint32_t length);
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length);
    void ReceiveRaw(const UserAddress& context, const uint8_t* data, uint32_t length);
    // The worker's pass: the voice chat's turn; non-zero once finished.
    int32_t Step(StepRecord& record);
    // The frame step: every queued message to every observer.
    void Deliver();

    void Finish() { m_finished.store(1); }
    bool IsFinished() const { return m_finished.load() != 0; }
    uint64_t GetQueuedCount() const { return m_queued.load(); }
    uint64_t GetDroppedCount() const { return m_dropped.load(); }

private:
    tpk::ut::SmartPtr<IRoom> LockRoom() const { return m_room.LockAs<IRoom>(); }
    void Drop(const char* why, const UserAddress& context);

    std::atomic<uint32_t> m_finished{0};
    tpk::ut::WeakPtr<ISession> m_room;
    tpk::th::NamedLock m_lock{"slip_mutex"};
    std::vector<Message> m_incoming;
    std::vector<tpk::ut::WeakPtr<ChatObserver>> m_observers;
    std::atomic<uint64_t> m_queued{0};
    std::atomic<uint64_t> m_dropped{0};
};

class IRoom::Chat::Registration final : public SessionController::EventBase {
public:
    explicit Registration(tpk::ut::SmartPtr<Chat> chat) : m_chat(std::move(chat)) {}
    bool Accepts(uint32_t header) const override { return SessionController::CodeMatches(header, kCode); }
    void Receive(const UserAddress& context, int32_t& result, uint32_t header, const uint8_t* payload,
                 uint32_t length) override {
        m_chat->Receive(context, result, header, payload, length);
    }
    bool AcceptsRaw() const override { return true; }
    void ReceiveRaw(const UserAddress& context, const uint8_t* bytes, uint32_t length) override {
        m_chat->ReceiveRaw(context, bytes, length);
    }

private:
    tpk::ut::SmartPtr<Chat> m_chat;
};

}  // namespace net
