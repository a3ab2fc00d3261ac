/*
 * Forwards the game view's calls to its share, a TPluginShare50. While m_share is null, each
 * sender and setter does nothing and each query answers 0 or false, so a view can be used before
 * it is attached and after it is detached. The share sets m_share as a friend, and the destructor
 * undoes that link.
 */
#include "CustomPluginClient.h"

#include "plugin/framework/PluginShare50.h"

namespace velmora::plugin {

// Clears the share's view only if it is still this one: a view registered since then must stay,
// and leaving this pointer behind would let the share call a destroyed object.
TCustomPluginClient::~TCustomPluginClient() {
    if (m_share && m_share->pluginClient() == this) m_share->setPluginClient(nullptr);
}

void TCustomPluginClient::SendToHost(const QByteArray& data, std::int64_t target) {
    if (m_share) m_share->SendToHost(data, target);
}
void TCustomPluginClient::SendPeerData(const QByteArray& data, std::int64_t id) {
    if (m_share) m_share->SendPeerData(data, id);
}
void TCustomPluginClient::SendToUser(const QByteArray& data, std::int64_t id) {
    if (m_share) m_share->SendToUser(data, id);
}
void TCustomPluginClient::SendHostSync(const QByteArray& data, std::int64_t id) {
    if (m_share) m_share->SendHostSync(data, id);
}
void TCustomPluginClient::SendReady() {
    if (m_share) m_share->SendReady();
}
void TCustomPluginClient::SendGameStart() {
    if (m_share) m_share->SendGameStart();
}
void TCustomPluginClient::SendGameOver() {
    if (m_share) m_share->SendGameOver();
}
void TCustomPluginClient::SendSystemText(const QByteArray& text, std::int64_t id) {
    if (m_share) m_share->SendSystemText(text, id);
}
void TCustomPluginClient::SendKindText(const QByteArray& text, std::int64_t id, int kind) {
    if (m_share) m_share->SendKindText(text, id, kind);
}
void TCustomPluginClient::SendToSelf(const QByteArray& data) {
    if (m_share) m_share->SendToSelf(data);
}
void TCustomPluginClient::RequestSeat(int seat, bool sitDown) {
    if (m_share) m_share->RequestSeat(seat, sitDown);
}
void TCustomPluginClient::RequestResync(std::int64_t id) {
    if (m_share) m_share->RequestResync(id);
}
void TCustomPluginClient::AddSystemLine(bool flash, const QByteArray& text) {
    if (m_share) m_share->AddSystemLine(flash, text);
}
void TCustomPluginClient::ReportScores(std::int32_t factor, int count, const QByteArray& entries) {
    // The raw record array is turned into entries by readReportEntries, which is also given count;
    // the share receives the parsed entries, not the bytes.
    if (m_share) m_share->ReportScores(factor, count, readReportEntries(entries, count));
}
void TCustomPluginClient::PlaySound(const QString& file) {
    if (m_share) m_share->PlaySound(file);
}

bool TCustomPluginClient::Playing() const {
    // False without a share, as are AnySeatUnsynced and OwnIsPlayer.
    return m_share && m_share->playing();
}
void TCustomPluginClient::SetPlaying(bool playing) {
    if (m_share) m_share->setPlaying(playing);
}
int TCustomPluginClient::Stability() const {
    // 0 here, as in the other numeric queries below, also stands for no share; check share() when
    // the difference matters.
    return m_share ? m_share->stability() : 0;
}
void TCustomPluginClient::SetStability(int seconds) {
    if (m_share) m_share->setStability(seconds);
}
bool TCustomPluginClient::AnySeatUnsynced() const {
    return m_share && m_share->anySeatUnsynced();
}
int TCustomPluginClient::SeatSync(int seat) const {
    return m_share ? m_share->seatSync(seat) : 0;
}
std::int64_t TCustomPluginClient::OwnUserId() const {
    return m_share ? m_share->ownUserId() : 0;
}
int TCustomPluginClient::OwnSeat() const {
    return m_share ? m_share->ownSeat() : 0;
}
bool TCustomPluginClient::OwnIsPlayer() const {
    return m_share && m_share->ownIsPlayer();
}
int TCustomPluginClient::WatchAllowed() const {
    return m_share ? m_share->watchAllowed() : 0;
}
std::int64_t TCustomPluginClient::HostId() const {
    return m_share ? m_share->hostId() : 0;
}
std::int64_t TCustomPluginClient::MasterId() const {
    return m_share ? m_share->masterId() : 0;
}

}  // namespace velmora::plugin
