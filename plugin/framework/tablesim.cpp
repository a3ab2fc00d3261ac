/*
 * Runs several TPluginShare50 objects in one process, each wired to a SimHall whose onPrepOrder
 * hands the plug-in's outgoing frames to fromPlugin. fromPlugin copies table frames into every
 * present member's inbox and records everything else, while join, leave, disconnect, reconnect and
 * assignHost queue the frames the room side would send. Every queued frame takes a number from the
 * shared m_sequence. deliverOne replays frames in that global order, or, when seeded, takes the
 * front of a random non-empty inbox, and hands each frame to the receiver's PrepCommand. Members
 * are never erased from m_members, so an index stays valid after leave.
 */
#include "tablesim.h"

#include <cstring>

#include "contract/TableFrames.h"
#include "platform/com/comobject.h"

namespace velmora::plugin::sim {

using namespace contract;

// The hall of one member: hands every frame its plug-in sends to the simulator.
class SimHall final : public com::ComObject<IHallInterfaceReq> {
public:
    // The index is the member's slot in m_members, fixed at join.
    SimHall(TableSimulator* sim, int index) : m_sim(sim), m_index(index) {}
    // Set when the plug-in reports closure; TableSimulator::closed reads it back.
    bool closed = false;

    // All callbacks except onClosedCOM, onGetAppPath and onPrepOrder ignore their arguments and
    // answer S_OK.
    HRESULT onGetHallVer(std::int32_t*) override { return com::S_OK; }
    HRESULT onAskJoinCOM(std::int32_t, std::int32_t, std::int32_t) override { return com::S_OK; }
    HRESULT onAnswerJoinCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onQuitCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onCreatedCOM(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onFilterWord(std::int64_t, const char*, std::int32_t, bool*) override {
        return com::S_OK;
    }
    HRESULT onChangedCOMProperty(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onChangedCOMStatus(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onAskUserInvite(std::int64_t, std::int32_t, std::int32_t) override { return com::S_OK; }
    HRESULT onAskUserInfo(std::int64_t, std::int64_t) override { return com::S_OK; }
    HRESULT onClosedCOM(std::int64_t) override {
        closed = true;
        return com::S_OK;
    }
    HRESULT onDisplayUserInfo(std::int64_t, std::int64_t) override { return com::S_OK; }
    // Answers the root path, copied into the caller's buffer together with its terminator.
    HRESULT onGetAppPath(std::int64_t, char* path) override {
        std::strcpy(path, "/");
        return com::S_OK;
    }
    HRESULT onGetPhotoFile(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onAddFriend(std::int64_t, std::int64_t) override { return com::S_OK; }
    HRESULT onRunFun(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t) override {
        return com::S_OK;
    }
    HRESULT onRequestAd(std::int64_t, std::int32_t, const char**) override { return com::S_OK; }
    HRESULT onPrepOrder(std::int64_t, std::int64_t, std::int32_t len,
                        const std::uint8_t* data) override {
        // An empty or null frame is refused here, so fromPlugin can always read frame[0]. Other
        // frames are copied into a QByteArray, so the plug-in may reuse its buffer afterwards.
        if (len <= 0 || !data) return com::E_INVALIDARG;
        m_sim->fromPlugin(m_index, QByteArray(reinterpret_cast<const char*>(data), len));
        return com::S_OK;
    }

private:
    TableSimulator* m_sim;
    int m_index;
};

// Held through unique_ptr, so references to a Member stay valid while m_members grows.
struct TableSimulator::Member {
    SimMemberInfo info;
    com::ComPtr<SimHall> hall;
    std::unique_ptr<TPluginShare50> share;
    std::unique_ptr<TCustomPluginClient> view;
    std::deque<std::pair<std::uint64_t, QByteArray>> inbox;  // (global sequence, frame)
    // Cleared by leave; a member that is not present is left out of user lists and relays.
    bool present = true;
    // Cleared by leave and disconnect; queue drops every frame for a member that is not connected.
    bool connected = true;
};

TableSimulator::TableSimulator(ViewFactory factory, TableSimOptions options)
    : m_factory(std::move(factory)), m_options(std::move(options)) {
    // Without a seed, m_random stays empty and deliverOne follows the global sequence.
    if (m_options.seed) m_random.emplace(*m_options.seed);
}

TableSimulator::~TableSimulator() {
    // Members are destroyed in reverse declaration order, so each view is destroyed before its
    // share; detaching first keeps the share from holding a destroyed client.
    for (auto& m : m_members) m->share->setPluginClient(nullptr);
}

STRU_PLUGIN_USERINFO TableSimulator::record(const Member& m) const {
    STRU_PLUGIN_USERINFO u{};
    u.UserId = m.info.id;
    // At most kNickNameSize bytes are copied. A shorter name stays zero-padded from the u{}
    // initialization, and a name of exactly that size has no terminator.
    std::memcpy(u.NickName, m.info.nickName.constData(),
                std::size_t(std::min<qsizetype>(m.info.nickName.size(), kNickNameSize)));
    u.SeatIndex = std::uint8_t(m.info.seat);
    u.IsPlayer = m.info.player ? 1 : 0;
    return u;
}

// Present members only, in join order; a disconnected member that has not left is still listed.
QByteArray TableSimulator::userListFrame() const {
    std::vector<STRU_PLUGIN_USERINFO> list;
    for (const auto& m : m_members)
        if (m->present) list.push_back(record(*m));
    return buildUserList(list);
}

// Disconnected members are skipped inside queue.
void TableSimulator::listToAll() {
    const QByteArray list = userListFrame();
    for (int i = 0; i < size(); ++i)
        if (m_members[std::size_t(i)]->present) queue(i, list);
}

int TableSimulator::join(const SimMemberInfo& info) {
    // The new index is the current size, taken before the push.
    const int index = size();
    auto m = std::make_unique<Member>();
    m->info = info;
    m->hall = com::ComPtr<SimHall>(new SimHall(this, index));
    m->share = std::make_unique<TPluginShare50>(m_options.identity);
    // With no factory, or a null result, the member has no view, and view(index) answers nullptr.
    if (m_factory) m->view = m_factory(index, info.id);
    if (m->view) m->share->setPluginClient(m->view.get());
    m_members.push_back(std::move(m));
    Member& added = *m_members.back();
    // The hall is attached and initialize called only after the push, so a frame the hall forwards
    // during initialize finds its member through m_members.at(index).
    added.share->setHallInterface(added.hall.get());
    SessionParams p;
    p.ownUserId = info.id;
    p.ownNickName = info.nickName;
    added.share->initialize(p);
    // The settings are queued before the list, so the new member's inbox holds the settings (20)
    // and then the list (9).
    queue(index, buildRoomSettings(m_options.roomSettings));
    listToAll();
    return index;
}

void TableSimulator::leave(int index) {
    Member& m = *m_members.at(std::size_t(index));
    // A second leave for the same member does nothing.
    if (!m.present) return;
    queue(index, buildMemberLeft(m.info.id));
    // Its hall's session ends with that frame; whatever it sends afterwards no longer
    // reaches the table.
    while (!m.inbox.empty()) deliverOne();
    // From here on fromPlugin ignores this member and queue drops its frames.
    m.present = false;
    m.connected = false;
    for (int i = 0; i < size(); ++i)
        if (i != index && m_members[std::size_t(i)]->present) queue(i, buildMemberLeft(m.info.id));
    listToAll();
}

void TableSimulator::disconnect(int index) {
    Member& m = *m_members.at(std::size_t(index));
    m.connected = false;
    // Frames still pending for this member are lost, and reconnect does not replay them. The
    // member stays present, so it remains in user lists.
    m.inbox.clear();
    for (int i = 0; i < size(); ++i)
        if (i != index && m_members[std::size_t(i)]->present)
            queue(i, buildOffline(m.info.id, true));
}

void TableSimulator::reconnect(int index) {
    Member& m = *m_members.at(std::size_t(index));
    // connected is set first, so the returning member's own 23 (0) is not dropped by queue.
    m.connected = true;
    for (int i = 0; i < size(); ++i)
        if (m_members[std::size_t(i)]->present) queue(i, buildOffline(m.info.id, false));
}

void TableSimulator::assignHost(std::int64_t hostId) {
    // Each member gets a frame carrying its own id together with the host id.
    for (int i = 0; i < size(); ++i)
        if (m_members[std::size_t(i)]->present)
            queue(i, buildAdministrator(m_members[std::size_t(i)]->info.id, hostId));
}

// Queued even for a member that left; queue then drops it, because leave also clears connected.
void TableSimulator::inject(int index, const QByteArray& frame) {
    queue(index, frame);
}

void TableSimulator::injectAll(const QByteArray& frame) {
    for (int i = 0; i < size(); ++i)
        if (m_members[std::size_t(i)]->present) queue(i, frame);
}

void TableSimulator::sendUserList(int index) {
    queue(index, userListFrame());
}

// Dropped frames consume no sequence number, so the numbers in the inboxes stay increasing but may
// have gaps.
void TableSimulator::queue(int index, const QByteArray& frame) {
    Member& m = *m_members.at(std::size_t(index));
    if (!m.connected) return;
    m.inbox.emplace_back(m_sequence++, frame);
}

void TableSimulator::fromPlugin(int index, const QByteArray& frame) {
    Member& from = *m_members.at(std::size_t(index));
    // Frames from a disconnected member, or from one that has left, vanish without being recorded.
    if (!from.connected || !from.present) return;
    const auto kind = quint8(frame[0]);
    // A table frame must reach index 9 to carry a sub-code. A 9-byte table frame, or a host
    // announcement, goes into m_toHall instead of the relay. A relayed frame reaches the sender
    // too.
    if (kind == FrameKind::kTable && frame.size() > 9 &&
        quint8(frame[9]) != SubCode::kHostAnnounce) {
        m_relayed.push_back({index, frame});
        for (int i = 0; i < size(); ++i)
            if (m_members[std::size_t(i)]->present) queue(i, frame);
        return;
    }
    m_toHall.push_back({index, frame});
    // A refresh request is recorded and then answered with the current list, sent to the sender
    // only.
    if (kind == FrameKind::kRefreshUsers) sendUserList(index);
}

bool TableSimulator::idle() const {
    for (const auto& m : m_members)
        if (!m->inbox.empty()) return false;
    return true;
}

// Ordered mode picks the inbox with the smallest front sequence: fronts 5 and 3 pick the second.
// Random mode takes any non-empty inbox but always its front, so each member's frames stay in
// sequence order.
bool TableSimulator::deliverOne() {
    int pick = -1;
    if (m_random) {
        std::vector<int> ready;
        for (int i = 0; i < size(); ++i)
            if (!m_members[std::size_t(i)]->inbox.empty()) ready.push_back(i);
        if (ready.empty()) return false;
        pick = ready[std::size_t((*m_random)() % ready.size())];
    } else {
        std::uint64_t oldest = UINT64_MAX;
        for (int i = 0; i < size(); ++i) {
            const auto& box = m_members[std::size_t(i)]->inbox;
            if (!box.empty() && box.front().first < oldest) {
                oldest = box.front().first;
                pick = i;
            }
        }
        if (pick < 0) return false;
    }
    Member& m = *m_members[std::size_t(pick)];
    // The frame is copied and popped before PrepCommand, so a reentrant deliverOne during that
    // call does not see it again.
    const QByteArray frame = m.inbox.front().second;
    m.inbox.pop_front();
    // Counts every delivery, including those made inside leave.
    ++m_deliveries;
    m.share->PrepCommand(frame);
    return true;
}

bool TableSimulator::deliverAll(int maxSteps) {
    // Returns true as soon as a step finds nothing pending. After maxSteps steps it asks idle():
    // with exactly 3 frames pending and maxSteps 3, all three are delivered and, if nothing new
    // was queued, the result is still true.
    for (int i = 0; i < maxSteps; ++i)
        if (!deliverOne()) return true;
    return idle();
}

TPluginShare50& TableSimulator::share(int index) {
    // at() throws std::out_of_range for an index that was never joined.
    return *m_members.at(std::size_t(index))->share;
}

TCustomPluginClient* TableSimulator::view(int index) {
    return m_members.at(std::size_t(index))->view.get();
}

std::int64_t TableSimulator::id(int index) const {
    return m_members.at(std::size_t(index))->info.id;
}

bool TableSimulator::present(int index) const {
    return m_members.at(std::size_t(index))->present;
}

bool TableSimulator::connected(int index) const {
    return m_members.at(std::size_t(index))->connected;
}

bool TableSimulator::closed(int index) const {
    return m_members.at(std::size_t(index))->hall->closed;
}

}  // namespace velmora::plugin::sim
