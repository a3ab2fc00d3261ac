#pragma once
// TPluginShare50: the plug-in's model of one table session and its only door to the hall. It
// dispatches every inbound frame by kind and sub-code, keeps the members, the player's own seat
// and role, the table master and the game host, and the reconnection state (SeatSync,
// Stability); it builds every frame the plug-in sends; it forwards each event to the game view
// (TCustomPluginClient) and to the panels. Core only: Qt Core, no widgets. Lives on the hall's
// user-interface thread.
//
// Every inbound frame is checked in full before anything changes: a frame too short, too long
// for what it claims, or naming a seat outside 0..9 is dropped with a log line.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "contract/PluginFrames.h"
#include "contract/TableFrames.h"
#include "platform/ini/inifile.h"
#include "plugin/framework/CustomPluginClient.h"
#include "plugin/framework/CustomPluginShare.h"
#include "plugin/framework/PluginPanels.h"
#include "plugin/framework/services/matchsettings.h"
#include "plugin/framework/services/panelinterfaces.h"
#include "plugin/framework/services/scorereport.h"

namespace velmora::plugin {

// Who the plug-in library is: from its identity block, and the folder it was loaded from.
struct ShareIdentity {
    QString productName;   // "qmk": names the ini files and the sound and icon folders
    QString internalName;  // names the window icon
    QString category;
    QString classId;
    QString pluginDir;  // with a trailing "/"
    // The identity of the library (or program) this code is linked into.
    static ShareIdentity ofThisModule();
};

struct TLevelNode {
    std::int64_t Score = 0;
    QByteArray Name;
};

class TPluginShare50 : public TCustomPluginShare {
public:
    static constexpr int kSeats = contract::kSeatCount;

    explicit TPluginShare50(ShareIdentity identity = ShareIdentity::ofThisModule());
    ~TPluginShare50() override;

    // --- Served components (not owned; the owner clears them before destroying one) ---
    void setPluginClient(TCustomPluginClient* client);
    TCustomPluginClient* pluginClient() const { return m_client; }
    void setChatPanel(IShareChatSink* panel) { m_chat = panel; }
    void setUserPanel(IShareMemberSink* panel) { m_userPanel = panel; }
    void setSoundPlayer(IPluginSoundPlayer* player) { m_sound = player; }
    // The table dialog (expel, kick and exit questions). Without one, the questions that need an
    // answer are not asked and the expel notices go to the chat.
    void setDialogPanel(IPluginDialogPanel* dialog) { m_dialog = dialog; }
    IPluginDialogPanel* dialogPanel() const { return m_dialog; }

    // Fired in DoUserLeave with the leaving member's record (the window hides his video).
    std::function<void(const contract::STRU_PLUGIN_USERINFO&)> onDeleteUser;
    // Asked in DoChatText: lines of a muted member are not shown. Unset: nobody is muted.
    std::function<bool(std::int64_t memberId)> isMuted;
    // Fired in DoGameResult with the checked frame 16 (the window applies it to the members).
    std::function<void(const contract::Scores&)> onGameResult;

    // --- Session ---
    void initialize(const SessionParams& params) override;  // Initialize
    void finalize() override;                               // Finalize
    // ShowChatText from the hall: a line of kind 8 in the table chat.
    void showChatText(const QByteArray& text) override;
    void Initialize(const SessionParams& params) { initialize(params); }
    void Finalize() { finalize(); }

    // --- Senders (nothing without a hall; a failing hall raises com::ComError) ---
    void SendToHost(const QByteArray& data, std::int64_t target = 0);      // 3/1
    void RequestResync(std::int64_t id);                                   // 3/2
    void SendReady();                                                      // 3/3
    void SendToSelf(const QByteArray& data);                               // 3/5
    void SendPeerData(const QByteArray& data, std::int64_t id);            // 3/17
    void SendToUser(const QByteArray& data, std::int64_t id);              // 3/18
    void SendGameStart();                                                  // 3/49
    void SendGameOver();                                                   // 3/50
    void SendReconnect();                                                  // 3/51
    void SendSyncState(std::int64_t id);                                   // 3/52
    void SendSetMaster(std::int64_t id);                                   // 3/53
    void SendSystemText(const QByteArray& text, std::int64_t id);          // 3/65
    void SendKindText(const QByteArray& text, std::int64_t id, int kind);  // 3/73
    void SendMood(int seat, const QByteArray& text, std::int64_t sender,
                  std::int64_t addressee);                       // 3/112
    void SendHostSync(const QByteArray& data, std::int64_t id);  // 3/149
    void SendHostAnnounce();                                     // 3/150
    void RequestSeat(int seat, bool sitDown);                    // 13
    void RequestShout();                                         // 22

    // --- Table services around members ---
    // The expel vote: asks for a reason (choice dialog, 30 s), then SendExpel(0, reason, id).
    // Nothing for the player himself, for an onlooker, without a dialog or while it is busy.
    void ExpelUser(std::int64_t id);
    void SendExpel(int kind, const QByteArray& reason, std::int64_t target);  // 3/4
    // An administrator's kick, kind 0 (now), 1 (24 hours) or 2 (for good): asks for a reason
    // (choice dialog, 60 s), then SendKick. Nothing without the rights the kind needs.
    void KickUser(int kind, std::int64_t id);
    void SendKick(int kind, const QByteArray& reason, std::int64_t target);  // 18
    // Frame 21 with an address for the hall to open. False (logged, nothing sent) when the
    // address is longer than 100 bytes: a cut address would be a different one.
    bool SendBankRequest(const QByteArray& address);
    void SendWatchAnswer(bool allowed, std::int64_t onlooker);  // 3/33

    // --- Score reports ---
    // Frame 16 from the game host: nothing unless the player hosts the game (HostId is his own
    // id), nothing once expelled or for a count of 0 or less. At most ten entries. Binary (the
    // multiples and the members' new totals applied) when the session's HomeUrl is
    // `binaryReportUrl`, else the text form with the unmultiplied score changes.
    void ReportScores(std::int32_t factor, int count, const std::vector<ReportEntry>& entries);
    // The address that takes the binary score report; empty (the default): never binary.
    QByteArray binaryReportUrl;
    // 3/128 with the player's id in the header: [0..7] id, [8..263] text1, then text2, each
    // cut on a character boundary (text2 to 238 bytes so that the frame fits 513 bytes).
    void SendReport(const QByteArray& text1, const QByteArray& text2, std::int64_t id);

    // --- Member list and roles (also the frame handlers' bodies) ---
    void DoUserList(const std::vector<contract::STRU_PLUGIN_USERINFO>& list);
    void DoUserEnter(const contract::STRU_PLUGIN_USERINFO& member);
    void DoUserLeave(std::int64_t id);
    void DoUserSeat(const contract::UserSeat& seat);
    void DoUserOffline(std::int64_t id, bool offline);
    void DoPlayerSeated(const QByteArray& nickname, int face, int seat, const QByteArray& photo,
                        std::int64_t id);
    void DoPlayerUnseated(int seat, std::int64_t id);
    void DoHostAssigned(const contract::Administrator& a);
    void DoMatchHost(const contract::MatchHost& m);
    void DoSetMaster(std::int64_t id);
    void DoGameStart();
    void DoGameOver();
    void DoSyncState(const QByteArray& text);

    // --- Chat, system lines and sounds ---
    void AddChatLine(const QByteArray& text, std::int64_t sender);
    void AddSystemLine(bool flash, const QByteArray& text);
    void PlaySound(const QString& file);

    // --- State ---
    std::int64_t ownUserId() const { return session().ownUserId; }
    int ownSeat() const { return m_ownSeat; }
    bool ownIsPlayer() const { return m_ownIsPlayer; }
    int ownRights() const { return m_ownRights; }
    std::int64_t hostId() const { return m_hostId; }
    std::int64_t masterId() const { return m_masterId; }
    bool playing() const { return m_playing; }
    void setPlaying(bool playing) { m_playing = playing; }
    int stability() const { return m_stability; }
    void setStability(int seconds) { m_stability = seconds; }
    bool expelled() const { return m_expelled; }
    void setExpelled(bool expelled) { m_expelled = expelled; }
    int seatSync(int seat) const { return seat >= 0 && seat < kSeats ? m_seatSync[seat] : 0; }
    bool anySeatUnsynced() const;
    // The sub-code of the table frame being dispatched, -1 outside a table frame: a view that
    // gets the same data through two events (3/149) tells them apart with it.
    int dispatchingSubCode() const { return m_dispatchingSubCode; }
    const QByteArray& seatMood(int seat) const { return m_seatMoods.at(std::size_t(seat)); }
    const QByteArray& seatPhoto(int seat) const { return m_seatPhoto.at(std::size_t(seat)); }
    const std::vector<contract::STRU_PLUGIN_USERINFO>& departed() const { return m_departed; }
    const contract::STRU_PLUGIN_USERINFO* findMember(std::int64_t id) const;
    const contract::STRU_PLUGIN_USERINFO* ownUserInfo() const { return findMember(ownUserId()); }
    bool namesHidden() const { return m_namesHidden; }
    void setNamesHidden(bool hidden) { m_namesHidden = hidden; }
    bool windowVisible() const { return m_windowVisible; }
    void setWindowVisible(bool visible) { m_windowVisible = visible; }
    bool haveSound() const { return m_haveSound; }
    int watchAllowed() const { return m_watchAllowed; }
    bool watchAnswered() const { return m_watchAnswered; }
    bool needShout() const { return m_needShout; }
    const QByteArray& adminList() const { return m_adminList; }
    const QByteArray& dutyList() const { return m_dutyList; }
    // The room's settings from the last frame 20.
    const contract::RoomSettings& roomSettings() const { return m_roomSettings; }
    // The room and match settings: the multiples and the match-room flag of frame 20, the whole
    // block and the match table of the last 3/17 whose first byte is 255 (reset at Initialize).
    const MatchSettings& matchSettings() const { return m_match; }
    bool isAdmin(std::int64_t id) const { return inList(m_adminList, id); }
    bool isSilenced(std::int64_t id) const { return inList(m_silenceList, id); }
    const std::vector<TLevelNode>& levels() const { return m_levels; }
    const ShareIdentity& identity() const { return m_identity; }
    const QString& faceDir() const { return m_faceDir; }
    const QString& soundDir() const { return m_soundDir; }
    const QString& gameIconDir() const { return m_gameIconDir; }
    const QString& dataDir() const { return m_dataDir; }
    platform::IniFile* gameIni() const { return m_gameIni.get(); }
    platform::IniFile* userIni() const { return m_userIni.get(); }
    // The name shown for a member: "****" when names are hidden (not for the player himself),
    // else the nickname without control bytes; a departed member's kept name; "<id>".
    QByteArray displayName(std::int64_t id) const;

    // Table services that arrive as frames; the frames reaching them have been length-checked.
    virtual void DoChatText(const QByteArray& text, std::int64_t sender);  // 3/67
    virtual void DoShout(const QByteArray& text);                          // 3/66
    virtual void DoExpel(const QByteArray& record);                        // 3/20
    virtual void DoBankResult(const QByteArray& payload);                  // 3/21
    virtual void DoWatchAnswer(int answer);                                // 3/33
    virtual void DoAdminList(const QByteArray& list, std::int64_t id);     // 3/145
    virtual void DoDutyList(const QByteArray& list, std::int64_t id);      // 3/146
    virtual void DoSilenceList(const QByteArray& list, std::int64_t id);   // 3/147
    virtual void DoGameResult(const contract::Scores& scores);             // 16
    virtual void ReadOptions();

protected:
    void ProcessCommand(const QByteArray& frame) override;

private:
    void dispatchFrame(const QByteArray& frame);
    void dispatchTable(const contract::TableFrame& t);
    void sendTable(std::uint8_t subCode, std::int64_t userId, const QByteArray& payload,
                   std::int64_t target = 0);
    bool ownId(std::int64_t id) const { return id == ownUserId(); }
    contract::STRU_PLUGIN_USERINFO* member(std::int64_t id);
    void recomputeMaster();
    void beginResync();  // reconnection step 1
    void sendOwnMood(std::int64_t addressee);
    void chatLine(const QByteArray& text, std::int64_t kind);  // a line of a kind, no sender
    void notifyUsers(IShareMemberSink::Change change, std::int64_t id);
    // After a match-settings message: the chat and member panels take its flags.
    void applyMatchState();
    // A tip from 3/17 (byte 0 = 254): a message for three seconds, or a chat line while the
    // dialog is busy.
    void showTip(const QByteArray& text);
    bool inList(const QByteArray& list, std::int64_t id) const;
    void expelledFromTable(const QString& text);
    void openIniFiles();
    void loadLevels();
    void departMember(std::int64_t id);

    ShareIdentity m_identity;
    TCustomPluginClient* m_client = nullptr;
    IShareChatSink* m_chat = nullptr;
    IShareMemberSink* m_userPanel = nullptr;
    IPluginSoundPlayer* m_sound = nullptr;
    IPluginDialogPanel* m_dialog = nullptr;

    int m_ownSeat = 0;
    bool m_ownIsPlayer = false;
    bool m_initialized = false;
    int m_ownRights = 0;
    std::int64_t m_hostId = 0;
    std::int64_t m_masterId = 0;
    bool m_playing = false;
    bool m_expelled = false;
    bool m_haveSound = true;
    bool m_needShout = true;
    bool m_windowVisible = true;
    int m_watchAllowed = 0;
    bool m_watchAnswered = false;
    bool m_namesHidden = false;
    int m_stability = 20;
    int m_dispatchingSubCode = -1;
    std::array<std::uint8_t, kSeats> m_seatSync{};
    std::array<QByteArray, kSeats> m_seatMoods;
    std::array<QByteArray, kSeats> m_seatPhoto;
    std::vector<contract::STRU_PLUGIN_USERINFO> m_departed;
    std::vector<TLevelNode> m_levels;
    QByteArray m_adminList, m_dutyList, m_silenceList;
    contract::RoomSettings m_roomSettings;
    MatchSettings m_match;
    QString m_faceDir, m_soundDir, m_gameIconDir, m_dataDir;
    std::unique_ptr<platform::IniFile> m_gameIni, m_userIni;
};

}  // namespace velmora::plugin
