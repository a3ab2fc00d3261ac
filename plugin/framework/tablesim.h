#pragma once
// A table of plug-ins in one process, without sockets: several TPluginShare50, each behind a
// hall stand-in, and between them a relay that behaves like the room server and the halls.
// - Every table frame (kind 3) a plug-in sends is relayed to every connected member of the
//   table, the sender included, in one global order: each member receives the frames in the
//   order they were sent. With a seed, deliveries to different members interleave at random
//   (each member's own order stays the global one), which stands for network delays.
// - Frames the room side answers are turned into what it sends: 7 resends the member list to
//   the sender, 11 makes the sender leave; 3/150 and the other hall-bound frames are recorded.
// - The frames the hall composes (9, 10, 12, 14, 19, 20, 23, 24) are sent with the helpers
//   below or injected as they are.
// The game view of each member comes from a factory, so a game's own view runs on it too.

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "contract/PluginFrames.h"
#include "plugin/framework/PluginShare50.h"

namespace velmora::plugin::sim {

class SimHall;

struct SimMemberInfo {
    std::int64_t id = 0;
    QByteArray nickName;  // GBK
    int seat = 0;         // 0..9; the watched seat for an onlooker
    bool player = true;
};

struct TableSimOptions {
    // Interleave deliveries to different members at random, from this seed.
    std::optional<std::uint64_t> seed;
    ShareIdentity identity;
    contract::RoomSettings roomSettings;
};

class TableSimulator {
public:
    using ViewFactory =
        std::function<std::unique_ptr<TCustomPluginClient>(int index, std::int64_t id)>;

    explicit TableSimulator(ViewFactory factory, TableSimOptions options = {});
    ~TableSimulator();
    TableSimulator(const TableSimulator&) = delete;
    TableSimulator& operator=(const TableSimulator&) = delete;

    // A member sits down (or watches): its plug-in is created and initialized, gets the room
    // settings (20), and every member gets the new member list (9). Answers its index.
    int join(const SimMemberInfo& info);
    // The member leaves: its hall ends its session (12 with its own id), the room side tells
    // the others (12) and sends them the new list (9).
    void leave(int index);
    // The member's connection drops: it receives and relays nothing; the others get 23 (1).
    void disconnect(int index);
    // The connection is back: every member, the returning one included, gets 23 (0).
    void reconnect(int index);
    // The room side names the game host: 24 to every connected member.
    void assignHost(std::int64_t hostId);

    // Hall-composed frames, queued in the global order.
    void inject(int index, const QByteArray& frame);
    void injectAll(const QByteArray& frame);
    void sendUserList(int index);

    // Delivery.
    bool deliverOne();  // false when nothing is pending
    // Delivers until nothing is pending; false when `maxSteps` deliveries did not get there.
    bool deliverAll(int maxSteps = 100000);
    bool idle() const;

    int size() const { return int(m_members.size()); }
    TPluginShare50& share(int index);
    TCustomPluginClient* view(int index);
    template <typename View>
    View& viewAs(int index) {
        return dynamic_cast<View&>(*view(index));
    }
    std::int64_t id(int index) const;
    bool present(int index) const;
    bool connected(int index) const;
    bool closed(int index) const;  // the plug-in called onClosedCOM

    // What went by.
    struct Relayed {
        int from = 0;
        QByteArray frame;
    };
    const std::vector<Relayed>& relayed() const { return m_relayed; }  // table frames
    const std::vector<Relayed>& toHall() const { return m_toHall; }    // everything else
    int deliveries() const { return m_deliveries; }
    void clearRecords() {
        m_relayed.clear();
        m_toHall.clear();
    }

private:
    friend class SimHall;
    struct Member;
    void fromPlugin(int index, const QByteArray& frame);
    void queue(int index, const QByteArray& frame);
    contract::STRU_PLUGIN_USERINFO record(const Member& m) const;
    QByteArray userListFrame() const;
    void listToAll();

    ViewFactory m_factory;
    TableSimOptions m_options;
    std::vector<std::unique_ptr<Member>> m_members;
    std::vector<Relayed> m_relayed;
    std::vector<Relayed> m_toHall;
    std::uint64_t m_sequence = 0;
    int m_deliveries = 0;
    std::optional<std::mt19937_64> m_random;
};

}  // namespace velmora::plugin::sim
