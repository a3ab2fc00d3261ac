#pragma once
// The tables page of the room window: "desktop/index.htm" in a web view whose body becomes the
// room's tables (the template "desktop/" + templates once per table, "$desk" replaced by the
// number). It owns the room's tables client (model, seating, game state) and shows the model:
// every seat and background change goes to the page as a script with JSON-escaped values.
// Seat links ("desk://t_s") go to the seating rules and never navigate.

#include <QWidget>
#include <functional>
#include <memory>

#include "hall/room/roomtablesclient.h"

class QWebEngineView;

namespace velmora::hall {

class HallWebPage;

class TablesPage : public QWidget, public RoomTables::Listener, public SeatPrompts {
    Q_OBJECT
public:
    TablesPage(GameClientCore& core, RoomView& view, RoomServices& services, PluginHost& plugins,
               QWidget* parent = nullptr);
    ~TablesPage() override;

    QWebEngineView* webDesk;

    RoomTablesClient& client() { return *m_client; }
    // Loads "desktop/index.htm" of the hall's folder; the tables follow when it has loaded.
    void reload();
    // The members changed (profiles, statuses): seats and backgrounds follow.
    void syncTables();
    bool tablesBuilt() const { return m_built; }

    // Answers of the seat questions; empty: the real dialogs (tools set their own).
    std::function<QString()> passwordAnswer;
    std::function<bool()> watchAnswer;

    // RoomTables::Listener
    void seatChanged(int table, int seat, const SeatLook& look) override;
    void tablePlayingChanged(int table, bool playing) override;
    // SeatPrompts
    QString askTablePassword() override;
    bool confirmWatch() override;

signals:
    // The tables were written into the page (after every load) and show the model.
    void tablesReady();
    // A right click on the picture of an occupied seat, at `at` in the page's coordinates.
    void seatCardRequested(int table, int seat, const QPoint& at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool seatCardLink(const QString& link);
    void buildTables();
    void runScript(const QString& script);
    QString tableTemplate() const;

    std::unique_ptr<RoomTablesClient> m_client;
    HallWebPage* m_page = nullptr;
    bool m_built = false;
};

// The template file name of a room, when it is a plain file name inside "desktop/" (no folder
// parts, no "..", no leading dot); "table.htm" when the room names none; empty otherwise.
QString TablesTemplateFile(const QString& templates);

}  // namespace velmora::hall
