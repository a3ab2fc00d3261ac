// velmora-server's video switches.
#include <gtest/gtest.h>

#include "server/velmora-server/serverapp.h"

namespace velmora::server {
namespace {

// Covers the default parse (video on, localhost, port 18200), moving the listener with --video
// host:port, turning tracing and impairments on, and switching video off with --no-video.
TEST(VideoServerArguments, VideoIsOnByDefaultAndMovesOrGoes) {
    QString error;
    const auto plain = ParseServerArguments({"--data", "/tmp/x"}, &error);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->video);
    EXPECT_EQ(plain->videoConfig.host, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(plain->videoConfig.port, 18200);

    const auto moved =
        ParseServerArguments({"--data", "/tmp/x", "--video", "0.0.0.0:18300", "--video-trace",
                              "--video-impair", "drop=10,dup=5,reorder=2,seed=9"},
                             &error);
    ASSERT_TRUE(moved) << error.toStdString();
    EXPECT_EQ(moved->videoConfig.host, QHostAddress(QStringLiteral("0.0.0.0")));
    EXPECT_EQ(moved->videoConfig.port, 18300);
    EXPECT_TRUE(moved->videoConfig.trace);
    EXPECT_EQ(moved->videoConfig.impairments.dropPercent, 10);
    EXPECT_EQ(moved->videoConfig.impairments.duplicatePercent, 5);
    EXPECT_EQ(moved->videoConfig.impairments.reorderPercent, 2);
    EXPECT_EQ(moved->videoConfig.impairments.seed, 9u);

    EXPECT_FALSE(ParseServerArguments({"--data", "/tmp/x", "--no-video"}, &error)->video);
    // Each list must make parsing fail: --video with no value, a value with no host part, a drop
    // percentage above 100, and an unknown impairment key. The failing list is printed, so the
    // broken case can be told apart.
    for (const QStringList& bad :
         {QStringList{"--video"}, QStringList{"--video", "18200"},
          QStringList{"--video-impair", "drop=101"}, QStringList{"--video-impair", "lose=1"}})
        EXPECT_FALSE(ParseServerArguments(QStringList{"--data", "/tmp/x"} + bad, &error))
            << bad.join(' ').toStdString();
}

}  // namespace
}  // namespace velmora::server
