#pragma once
// TPluginUser50: the table's member list. One row per member present (the player's own row
// first) with nickname, level, score, gold, watched player and game coins; other members'
// details read "****" in rooms that hide them. A double-click puts a name into the chat input,
// a right-click opens the member menu, a header click sorts. The panel also answers onlookers
// at the player's seat with the player's "allow watching" option.

#include <QHash>
#include <QTreeView>
#include <array>
#include <functional>

#include "contract/PluginPublic50.h"
#include "plugin/framework/controls/LovelyPanel.h"
#include "plugin/framework/panels/MemberTableModel.h"
#include "plugin/framework/services/panelinterfaces.h"

namespace velmora::plugin {

class TPluginUser50 : public TLovelyPanel, public IPluginUserPanel {
    Q_OBJECT
public:
    explicit TPluginUser50(QWidget* parent = nullptr);

    void setHooks(UserPanelHooks hooks) override { m_hooks = std::move(hooks); }

    // --- Driven by the share ---
    void setOwn(std::int64_t id, int seatIndex, bool isPlayer) override;
    void onUserList(const std::vector<contract::STRU_PLUGIN_USERINFO>& members) override;
    void onUserEnter(const contract::STRU_PLUGIN_USERINFO& member) override;
    void onUserLeave(std::int64_t id) override;
    // Frame 14: the member's new seat; answers an onlooker who now watches the player.
    void onUserSeat(const contract::STRU_PLUGIN_USERINFO& member) override;
    // Any other change of a member (results, offline, delay, rights): rewrites his row.
    void updateMember(const contract::STRU_PLUGIN_USERINFO& member) override;
    void setHideUserInfo(bool hide) override;
    bool hideUserInfo() const { return m_model->rows().hideUserInfo(); }
    void setCanLook(bool canLook) override;
    bool canLook() const { return m_canLook; }
    std::int64_t selectedUserId() const override;

    // --- Set up by the window ---
    void setColumnVisible(int tag, bool visible);
    void setColumnWidth(int tag, int width);
    void setColumnCaption(int tag, const QString& caption);
    // The window's set-up of the columns: 0 (the id) and 6 (the game coins) hidden, widths 70,
    // 60, 48, 59 and 80, captions "昵称", "等级", the two currency names, "旁观", "游戏币".
    void setWindowColumns(const QString& scoreName = QStringLiteral("积分"),
                          const QString& goldName = QStringLiteral("金币"));
    void clickColumn(int tag);  // as a header click
    // The list's scroll bars drawn in six colours (0x00BBGGRR): groove, handle, handle under
    // the mouse, arrows, border, arrow buttons' background.
    void setScrollBarColours(const std::array<std::uint32_t, 6>& colours);

    QTreeView* view() const { return m_view; }
    MemberTableModel* model() const { return m_model; }

signals:
    void selectChange(std::int64_t id);

private:
    void store(const contract::STRU_PLUGIN_USERINFO& member);
    TUserInfo infoFor(const contract::STRU_PLUGIN_USERINFO& member) const;
    void rebind(std::int64_t keepSelected);
    void selectRow(int row);
    bool atOwnSeat(const contract::STRU_PLUGIN_USERINFO& member) const;
    void answerWatch(int answer, std::int64_t id);

    UserPanelHooks m_hooks;
    QTreeView* m_view = nullptr;
    MemberTableModel* m_model = nullptr;
    QHash<std::int64_t, contract::STRU_PLUGIN_USERINFO> m_members;
    std::int64_t m_ownId = 0;
    int m_ownSeat = -1;
    bool m_ownIsPlayer = false;
    bool m_canLook = true;
};

}  // namespace velmora::plugin
