#pragma once
// The video chat control's interfaces, compiled by the control and by every host: the
// automation interface _DZephcast (its methods in the order of their dispatch ids, 2 to 49, then
// AboutBox and the event connection), the event interface _DZephcastEvents, and the notification
// event posted to the host's notify target.
//
// Conventions: every method returns an HRESULT (safe-call form) and hands its result through the
// last pointer parameter. A user id of -1 means the local user. Text parameters are
// zero-terminated UTF-16; text on the wire is GBK. Buffers passed to the events are valid only
// during the call. The control lives on the host's thread, which must run a Qt event loop.
//
// The automation method `Release` (id 3) is ReleaseSession here: the name Release is the
// reference count's.

#include <QEvent>
#include <cstdint>

#include "platform/com/unknown.h"

class QObject;

namespace velmora::zephcast {

using com::HRESULT;
using std::int16_t;
using std::int32_t;

inline constexpr com::CLSID kZephcastClsid{
    0x5E1D7A30, 0x2C4B, 0x4F8E, {0x9A, 0x61, 0x7B, 0x3C, 0x2D, 0x1E, 0x0F, 0x52}};
inline constexpr const char* kZephcastLibrary = "libzephcast.so";

// Window-message numbers of the notifications (WM_USER + 201 ...).
inline constexpr int kOnConnect = 1225, kOnLoginSystem = 1226, kOnEnterRoom = 1227,
                     kOnMicStateChange = 1228, kOnUserAtRoom = 1229, kOnLinkClose = 1230,
                     kOnReceiveOnlineUser = 1231, kOnFortuneMenuCommand = 1232,
                     kOnServerValues = 1233, kOnEnterRequest = 1234, kOnCameraState = 1235,
                     kOnChatModeChange = 1236, kOnUserState = 1237, kOnPrivateRequest = 1245,
                     kOnPrivateEcho = 1246, kOnPrivateExit = 1247, kOnMoreButton = 1255;

// A notification as the host's target receives it: event type QEvent::User + message number.
// Posted (queued) on the host's thread; a target that is gone receives nothing. The control
// constructs and destroys these events (its library stays loaded while one is pending, so that a
// host may unload released controls with events still queued); a host only reads them.
class VideoNotifyEvent : public QEvent {
public:
    static constexpr int kFirst = kOnConnect, kLast = kOnMoreButton;
    VideoNotifyEvent(int message, int32_t wParam, int32_t lParam);  // defined by the control
    ~VideoNotifyEvent() override;                                   // defined by the control
    // The notification carried by `event`, or null when it is none.
    static const VideoNotifyEvent* from(const QEvent* event) {
        const int message = static_cast<int>(event->type()) - QEvent::User;
        return message >= kFirst && message <= kLast ? static_cast<const VideoNotifyEvent*>(event)
                                                     : nullptr;
    }
    int message() const { return m_message; }
    int32_t wParam() const { return m_wParam; }
    int32_t lParam() const { return m_lParam; }

private:
    int m_message;
    int32_t m_wParam, m_lParam;
};

class _DZephcastEvents : public com::IUnknown {
public:
    static constexpr com::IID kIid{
        0x5E1D7A32, 0x2C4B, 0x4F8E, {0x9A, 0x61, 0x7B, 0x3C, 0x2D, 0x1E, 0x0F, 0x52}};
    virtual HRESULT OnTextMessage(int32_t srcuserid, int32_t taruserid, int32_t bSecret,
                                  const char16_t* lpMsg, int32_t msglen) = 0;  // 1
    virtual HRESULT OnWhiteBoardOperate(int32_t userid, int32_t wbid, int32_t optype,
                                        const int32_t* lpwbinfo) = 0;  // 2
    virtual HRESULT OnWhiteBoardDraw(int32_t userid, int32_t wbid, int32_t drawtype,
                                     int32_t paramsize, const int32_t* lpbuf) = 0;  // 3
    virtual HRESULT OnTextMessageEx(int32_t srcuserid, int32_t taruserid, int32_t bSecret,
                                    const int32_t* lpMsgBuf, int32_t bufLen) = 0;           // 4
    virtual HRESULT OnTransBuffer(int32_t userid, const int32_t* lpbuf, int32_t nlen) = 0;  // 5

protected:
    ~_DZephcastEvents() = default;
};

class _DZephcast : public com::IUnknown {
public:
    static constexpr com::IID kIid{
        0x5E1D7A31, 0x2C4B, 0x4F8E, {0x9A, 0x61, 0x7B, 0x3C, 0x2D, 0x1E, 0x0F, 0x52}};

    virtual HRESULT StartVideoClient(const char16_t* videoserveripaddr,
                                     int16_t videoserverport) = 0;                             // 2
    virtual HRESULT ReleaseSession() = 0;                                                      // 3
    virtual HRESULT RegisterUser(int16_t isVisitor, int32_t userid, const char16_t* username,  // 4
                                 const char16_t* password, int16_t passEncType) = 0;
    virtual HRESULT UnRegisterUser(int32_t userid) = 0;  // 5
    virtual HRESULT EnterRoom(int32_t roomid, const char16_t* roompass,
                              int16_t passEncType) = 0;                   // 6
    virtual HRESULT LeaveRoom(int32_t roomid) = 0;                        // 7
    virtual HRESULT SendVideoControl(int16_t bSend) = 0;                  // 8
    virtual HRESULT GetSendVideoState(int16_t* result) = 0;               // 9
    virtual HRESULT GetCameraState(int32_t userid, int16_t* result) = 0;  // 10
    virtual HRESULT UserCameraControl(int32_t userid, int16_t bOpen, void* const* phWnd,
                                      int16_t left,  // 11
                                      int16_t top, int16_t right, int16_t bottom) = 0;
    virtual HRESULT GetSpeakState(int32_t userid, int16_t* result) = 0;                      // 12
    virtual HRESULT UserSpeakControl(int32_t userid, int16_t bOpen) = 0;                     // 13
    virtual HRESULT GetRoomUserCount(int16_t* result) = 0;                                   // 14
    virtual HRESULT SetMessageNotifyHandle(QObject* const* phWnd) = 0;                       // 15
    virtual HRESULT ShowUserPanel(int32_t userid, int16_t bShow, int16_t left, int16_t top,  // 16
                                  int16_t right, int16_t bottom) = 0;
    virtual HRESULT PrepaGetUserList() = 0;                                             // 17
    virtual HRESULT FetchNextUserID(int32_t* result) = 0;                               // 18
    virtual HRESULT SetFortuneImage(const char16_t* lpImageFile, int16_t* result) = 0;  // 19
    virtual HRESULT ResetFortuneMenu(int32_t userid) = 0;                               // 20
    virtual HRESULT AppendFortuneMenuItem(int32_t userid, const char16_t* menuText,     // 21
                                          const char16_t* toolTip, int16_t menuTag,
                                          int16_t imageIndex) = 0;
    virtual HRESULT SetSnapShotSavePath(const char16_t* PathStr) = 0;                          // 22
    virtual HRESULT ShowUserPanelEx(int32_t userid, int16_t bShow, int16_t left, int16_t top,  // 23
                                    int16_t right, int16_t bottom, int16_t style,
                                    void* const* pParentWnd) = 0;
    virtual HRESULT SetRecordFileSavePath(const char16_t* PathStr) = 0;                 // 24
    virtual HRESULT SetVideoFrameStyle(const int32_t* lpStyle, int16_t* result) = 0;    // 25
    virtual HRESULT SetVideoToolBarStyle(const int32_t* lpStyle, int16_t* result) = 0;  // 26
    virtual HRESULT SetUserPicture(int32_t userid, const char16_t* pathname) = 0;       // 27
    virtual HRESULT SendTextMessage(int32_t userid, int32_t bSecret, const char16_t* lpMsg,
                                    int32_t msglen) = 0;  // 28
    // The name in `buffer` (zero-terminated, cut to capacity).
    virtual HRESULT GetUserNameByUserID(int32_t userid, char16_t* buffer,
                                        int32_t capacity) = 0;                          // 29
    virtual HRESULT IsInvisibleManager(int32_t* result) = 0;                            // 30
    virtual HRESULT ActiveCallLog(int32_t bActive) = 0;                                 // 31
    virtual HRESULT CloseUserPanel(int32_t userid) = 0;                                 // 32
    virtual HRESULT GetUserPanelState(int32_t userid, int32_t* result) = 0;             // 33
    virtual HRESULT SetUserPanelTitle(int32_t userid, const char16_t* lpTitleStr) = 0;  // 34
    virtual HRESULT RefreshUserPanel(int32_t userid) = 0;                               // 35
    virtual HRESULT PrepaGetWaitQueueList() = 0;                                        // 36
    virtual HRESULT FetchNextWaitQueueUserID(int32_t* result) = 0;                      // 37
    virtual HRESULT AnswerEnterRequest(int32_t userid, int32_t bAccept) = 0;            // 38
    virtual HRESULT WhiteBoardOperateCtrl(int32_t userid, int32_t wbid, int32_t optype,
                                          const int32_t* lpwbinfo) = 0;  // 39
    virtual HRESULT WhiteBoardDrawData(int32_t userid, int32_t wbid, int32_t drawtype,
                                       const int32_t* lpbuf, int32_t nsize) = 0;  // 40
    virtual HRESULT SendTextMessageEx(int32_t userid, int32_t bSecret, const int32_t* lpMsgBuf,
                                      int32_t bufLen) = 0;                                // 41
    virtual HRESULT TransBuffer(int32_t userid, const int32_t* lpbuf, int32_t nlen) = 0;  // 42
    virtual HRESULT ShowSettingPanel() = 0;                                               // 43
    virtual HRESULT ChangeChatMode(int32_t chatmode) = 0;                                 // 44
    virtual HRESULT PrivateChatRequest(int32_t userid, int32_t* result) = 0;              // 45
    virtual HRESULT PrivateChatEcho(int32_t userid, int32_t requestid, int32_t bAccept,
                                    int32_t* result) = 0;                  // 46
    virtual HRESULT PrivateChatExit(int32_t userid, int32_t* result) = 0;  // 47
    virtual HRESULT GetUserChatMode(int32_t userid, int32_t* result) = 0;  // 48
    virtual HRESULT ShowUserPanelEx2(int32_t userid, int16_t bShow, int16_t left,
                                     int16_t top,  // 49
                                     int16_t right, int16_t bottom, int16_t style,
                                     void* const* pParentHandle) = 0;
    virtual HRESULT AboutBox() = 0;  // -552
    // The event connection: one sink at a time (null disconnects); the control holds a reference.
    virtual HRESULT Advise(_DZephcastEvents* sink) = 0;

protected:
    ~_DZephcast() = default;
};

}  // namespace velmora::zephcast
