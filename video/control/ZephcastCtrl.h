/*
 * Declares the control object that a host drives through the _DZephcast automation interface and
 * that a video::MediaSession calls back through video::ISessionHost. Host calls arrive as the
 * HRESULT methods, which hand their results back through out-pointers or caller-supplied buffers,
 * not through return values. Session reports arrive through the ISessionHost overrides. The object
 * holds a QObject target and an event sink for reaching the host. The private fields hold the
 * state shared by both paths: the session, the media and panel helpers, the two style tables and
 * the two save folders.
 */
#pragma once
// The video chat control object: the automation methods over a MediaSession, the notifications
// posted to the host's target, the five events fired into the host's sink, and the call log.
// The media (capture, coding, decoding, playing) are ControlMedia's; the panel windows and the
// settings window are ControlPanels' (in a program with a QApplication). A second interface,
// IZephcastMedia, lets a host watch the media that arrive.

#include <QPointer>
#include <QString>

#include "platform/com/comobject.h"
#include "platform/com/comptr.h"
#include "video/control/ZephcastMedia.h"
#include "video/control/Zephcast_TLB.h"
#include "video/control/controlmedia.h"
#include "video/control/controlpanels.h"
#include "video/control/qtsessionports.h"

namespace velmora::zephcast {

// Marked final, so no subclass can override these methods. Both interfaces are implemented by this
// one object.
class CZephcastCtrl final : public com::ComObject<_DZephcast>, public video::ISessionHost {
public:
    // Sizes m_frameStyle below, and every one of its 9 slots has an explicit initial value.
    static constexpr int kFrameStyleValues = 9;
    // Sizes m_toolBarStyle below. Only its first 8 slots have explicit initial values.
    static constexpr int kToolBarStyleValues = 17;

    CZephcastCtrl();
    ~CZephcastCtrl() override;

    HRESULT StartVideoClient(const char16_t* address, int16_t port) override;
    HRESULT ReleaseSession() override;
    HRESULT RegisterUser(int16_t isVisitor, int32_t userid, const char16_t* username,
                         const char16_t* password, int16_t passEncType) override;
    HRESULT UnRegisterUser(int32_t userid) override;
    HRESULT EnterRoom(int32_t roomid, const char16_t* roompass, int16_t passEncType) override;
    HRESULT LeaveRoom(int32_t roomid) override;
    HRESULT SendVideoControl(int16_t bSend) override;
    HRESULT GetSendVideoState(int16_t* result) override;
    HRESULT GetCameraState(int32_t userid, int16_t* result) override;
    // phWnd is a pointer to a handle rather than the handle itself. The four int16_t values give a
    // rectangle as left, top, right and bottom.
    HRESULT UserCameraControl(int32_t userid, int16_t bOpen, void* const* phWnd, int16_t left,
                              int16_t top, int16_t right, int16_t bottom) override;
    HRESULT GetSpeakState(int32_t userid, int16_t* result) override;
    HRESULT UserSpeakControl(int32_t userid, int16_t bOpen) override;
    HRESULT GetRoomUserCount(int16_t* result) override;
    // Takes a pointer to the QObject pointer. The stored target is a QPointer, so it reads as null
    // once that QObject is destroyed.
    HRESULT SetMessageNotifyHandle(QObject* const* phWnd) override;
    HRESULT ShowUserPanel(int32_t userid, int16_t bShow, int16_t left, int16_t top, int16_t right,
                          int16_t bottom) override;
    HRESULT PrepaGetUserList() override;
    HRESULT FetchNextUserID(int32_t* result) override;
    HRESULT SetFortuneImage(const char16_t* lpImageFile, int16_t* result) override;
    HRESULT ResetFortuneMenu(int32_t userid) override;
    HRESULT AppendFortuneMenuItem(int32_t userid, const char16_t* menuText, const char16_t* toolTip,
                                  int16_t menuTag, int16_t imageIndex) override;
    HRESULT SetSnapShotSavePath(const char16_t* PathStr) override;
    HRESULT ShowUserPanelEx(int32_t userid, int16_t bShow, int16_t left, int16_t top, int16_t right,
                            int16_t bottom, int16_t style, void* const* pParentWnd) override;
    HRESULT SetRecordFileSavePath(const char16_t* PathStr) override;
    HRESULT SetVideoFrameStyle(const int32_t* lpStyle, int16_t* result) override;
    HRESULT SetVideoToolBarStyle(const int32_t* lpStyle, int16_t* result) override;
    HRESULT SetUserPicture(int32_t userid, const char16_t* pathname) override;
    HRESULT SendTextMessage(int32_t userid, int32_t bSecret, const char16_t* lpMsg,
                            int32_t msglen) override;
    // Writes into a buffer the caller owns. capacity is the number of char16_t slots available in
    // it.
    HRESULT GetUserNameByUserID(int32_t userid, char16_t* buffer, int32_t capacity) override;
    HRESULT IsInvisibleManager(int32_t* result) override;
    HRESULT ActiveCallLog(int32_t bActive) override;
    HRESULT CloseUserPanel(int32_t userid) override;
    HRESULT GetUserPanelState(int32_t userid, int32_t* result) override;
    HRESULT SetUserPanelTitle(int32_t userid, const char16_t* lpTitleStr) override;
    HRESULT RefreshUserPanel(int32_t userid) override;
    HRESULT PrepaGetWaitQueueList() override;
    HRESULT FetchNextWaitQueueUserID(int32_t* result) override;
    HRESULT AnswerEnterRequest(int32_t userid, int32_t bAccept) override;
    HRESULT WhiteBoardOperateCtrl(int32_t userid, int32_t wbid, int32_t optype,
                                  const int32_t* lpwbinfo) override;
    HRESULT WhiteBoardDrawData(int32_t userid, int32_t wbid, int32_t drawtype, const int32_t* lpbuf,
                               int32_t nsize) override;
    HRESULT SendTextMessageEx(int32_t userid, int32_t bSecret, const int32_t* lpMsgBuf,
                              int32_t bufLen) override;
    HRESULT TransBuffer(int32_t userid, const int32_t* lpbuf, int32_t nlen) override;
    HRESULT ShowSettingPanel() override;
    HRESULT ChangeChatMode(int32_t chatmode) override;
    HRESULT PrivateChatRequest(int32_t userid, int32_t* result) override;
    HRESULT PrivateChatEcho(int32_t userid, int32_t requestid, int32_t bAccept,
                            int32_t* result) override;
    HRESULT PrivateChatExit(int32_t userid, int32_t* result) override;
    HRESULT GetUserChatMode(int32_t userid, int32_t* result) override;
    HRESULT ShowUserPanelEx2(int32_t userid, int16_t bShow, int16_t left, int16_t top,
                             int16_t right, int16_t bottom, int16_t style,
                             void* const* pParentHandle) override;
    HRESULT AboutBox() override;
    // The sink is held in a ComPtr, so this object keeps its own reference to it.
    HRESULT Advise(_DZephcastEvents* sink) override;

    // ISessionHost: what the session reports, on the host's thread.
    void notify(int message, int32_t wParam, int32_t lParam) override;
    void textMessage(int32_t from, int32_t to, bool secret, video::ByteSpan text) override;
    void whiteboardOperate(int32_t user, int32_t board, int32_t operation,
                           video::ByteSpan info28) override;
    void whiteboardDraw(int32_t user, int32_t board, int32_t drawType,
                        video::ByteSpan data) override;
    void transBuffer(int32_t user, video::ByteSpan data) override;
    void videoFrame(int32_t user, const video::AssembledFrame& frame) override;
    void audioPacket(int32_t user, video::ByteSpan data) override;
    void log(const std::string& line) override;

    // IZephcastMedia, served by a small object that shares this object's reference count.
    HRESULT QueryInterface(const com::IID& iid, void** out) override;

private:
    class MediaFacet;
    class ObserverBridge;
    void sendBytes(int32_t userid, bool secret, video::ByteSpan bytes);
    // Its parameter list matches ShowUserPanelEx and ShowUserPanelEx2 field for field, including
    // the trailing style and parent-handle pair.
    HRESULT showPanel(int32_t userid, int16_t bShow, int16_t left, int16_t top, int16_t right,
                      int16_t bottom, int16_t style, void* const* parent);
    void syncPanelsLater();
    // Writes into the QString it is given and reports the outcome as a bool.
    bool setPath(const char16_t* path, QString* into);

    // Declared first, so it is destroyed last, after m_session and every helper below it.
    QtSessionPorts m_ports;
    std::unique_ptr<video::MediaSession> m_session;
    // QPointer rather than a raw pointer, so a target destroyed elsewhere is seen as null here
    // instead of dangling.
    QPointer<QObject> m_notifyTarget;
    com::ComPtr<_DZephcastEvents> m_sink;
    int32_t m_userCursor = 0;
    int32_t m_waitCursor = 0;
    int32_t m_frameStyle[kFrameStyleValues] = {36, 0xC16F04, 0x8D72FE, 0xFFFFFF, 1, 0, 1, 1, 0};
    // Slots 8 through 16 have no initializer and so start at zero, following aggregate
    // initialization. That gives 17 values in all: 8 listed plus 9 zeros.
    int32_t m_toolBarStyle[kToolBarStyleValues] = {68, 0x96FEF1, 70, 3000, -1, 5, 0, 0};
    QString m_snapshotFolder, m_recordFolder;
    // Members are destroyed in reverse order of declaration. The teardown order is therefore
    // m_observer, then m_mediaFacet, m_panels, m_media, and finally m_session. Reordering these
    // fields changes that sequence.
    std::unique_ptr<ControlMedia> m_media;
    std::unique_ptr<ControlPanels> m_panels;  // destroyed before m_media
    std::unique_ptr<MediaFacet> m_mediaFacet;
    // Declared last, so it is the first member destroyed when the control goes away.
    std::unique_ptr<ObserverBridge> m_observer;
};

}  // namespace velmora::zephcast
