// tiltlog's parts that need no process: options, the status line, the stream sink.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "Console.h"
#include "Options.h"
#include "StreamSink.h"

namespace {

ParseOutcome Parse(const std::vector<std::string>& args, LoggerOptions& o) {
    return ParseOptions(args, "/opt/tiltscope/data", o);
}

std::string Error(const std::vector<std::string>& args) {
    LoggerOptions o;
    const ParseOutcome r = Parse(args, o);
    return r.action == ParseOutcome::Action::Fail ? r.message : "(accepted)";
}

TEST(TiltlogOptions, DefaultsAreTheWindowsOwn) {
    LoggerOptions o;
    ASSERT_EQ(Parse({}, o).action, ParseOutcome::Action::Run);
    EXPECT_EQ(o.portNumber, 1);
    EXPECT_EQ(o.Line().baud, 9600u);
    EXPECT_EQ(o.Line().parity, 'N');
    EXPECT_EQ(o.protocol, kProtocolTarq);
    EXPECT_EQ(o.address, 0);
    EXPECT_EQ(o.intervalMs, 200);
    EXPECT_EQ(o.ValueFormat(), "%.2f");
    EXPECT_EQ(o.Decode().ResolutionFactor, 0.01f);
    EXPECT_EQ(o.Decode().XRangeOffset, 90.0f);
    EXPECT_EQ(o.output, "/opt/tiltscope/data");
    EXPECT_EQ(o.prefix, "Tiltscope");
    EXPECT_EQ(o.portsDir, "../config/ports");
}

TEST(TiltlogOptions, TheCallersPortsFolderIsTheDefaultAndAConfigFilesFolderWins) {
    LoggerOptions o;
    const std::string tree = "/home/ann/.local/share/tiltscope";
    ASSERT_EQ(ParseOptions({}, tree + "/data", o, tree + "/config/ports").action,
              ParseOutcome::Action::Run);
    EXPECT_EQ(o.portsDir, tree + "/config/ports");
    EXPECT_EQ(o.output, tree + "/data");

    const std::string help = HelpText(tree + "/data", tree + "/config/ports");
    EXPECT_NE(help.find("else " + tree + "/data)"), std::string::npos) << help;
    EXPECT_NE(help.find("COM<n> in " + tree + "/config/ports)"), std::string::npos) << help;
    EXPECT_NE(HelpText("/opt/t/data").find("../config/ports from the working folder"),
              std::string::npos);
}

TEST(TiltlogOptions, FlagsTakeEitherFormAndUniqueBeginnings) {
    LoggerOptions o;
    ASSERT_EQ(Parse({"--baud=115200", "--par", "e", "--proto", "modbus", "--interval-ms", "0",
                     "--ratio", "0.0001", "--xr", "-12.5deg", "--output", "-", "--count", "7",
                     "--duration", "2.5", "--reconnect"},
                    o)
                  .action,
              ParseOutcome::Action::Run);
    EXPECT_EQ(o.baud, 115200u);
    EXPECT_EQ(o.parity, 'E');
    EXPECT_EQ(o.address, 1) << "Modbus takes 1 for address 0";
    EXPECT_EQ(o.intervalMs, 0);
    EXPECT_EQ(o.ValueFormat(), "%.4f");
    EXPECT_FLOAT_EQ(o.Decode().ResolutionFactor, 0.0001f);
    EXPECT_EQ(o.Decode().XRangeOffset, -12.5f);
    EXPECT_TRUE(o.ToStandardOutput());
    EXPECT_EQ(o.count, 7u);
    EXPECT_EQ(o.durationSeconds, 2.5);
    EXPECT_TRUE(o.reconnect);
    EXPECT_EQ(Parse({"-h"}, o).action, ParseOutcome::Action::Help);
}

TEST(TiltlogOptions, ADevicePathKeepsTheTablesNumberWhereItHasOne) {
    LoggerOptions o;
    Parse({"--port", "/dev/ttyUSB3"}, o);
    EXPECT_EQ(o.portNumber, 36);
    EXPECT_EQ(o.devicePath, "/dev/ttyUSB3");
    Parse({"--port", "/dev/serial/by-id/usb-x"}, o);
    EXPECT_EQ(o.portNumber, 199);
}

TEST(TiltlogOptions, MistakesAreNamed) {
    EXPECT_EQ(Error({"--p", "COM1"}), "option '--p' is ambiguous");
    EXPECT_EQ(Error({"--baud"}), "--baud needs a value");
    EXPECT_EQ(Error({"--help=1"}), "--help takes no value");
    EXPECT_EQ(Error({"--address", "0x10"}), "--address: '0x10' is not an address 0 to 255");
}

TEST(TiltlogOptions, ExportTakesRecordingsAndNoLoggingOption) {
    LoggerOptions o;
    ASSERT_EQ(Parse({"--exp", "out.csv", "a.csv", "--", "-b.csv"}, o).action,
              ParseOutcome::Action::Export);
    EXPECT_EQ(o.exportPath, "out.csv");
    EXPECT_EQ(o.exportFiles, (std::vector<std::string>{"a.csv", "-b.csv"}));
    EXPECT_EQ(Error({"--export", "out.csv"}), "--export needs the recordings to read: FILE...");
    EXPECT_EQ(Error({"--export", "out.csv", "--baud", "9600", "a.csv"}),
              "--export reads recordings only and takes no other option");
    EXPECT_EQ(Error({"a.csv"}), "unexpected argument 'a.csv'");
}

TEST(TiltlogSetOptions, SetNamesOneSensorAndRefusesWhatItsProtocolCannotDo) {
    LoggerOptions o;
    ASSERT_EQ(Parse({"set", "--proto", "modbus", "--address", "1", "--new-par", "e", "--zero",
                     "--new-baud", "19200", "--output-rate", "7", "--new-address", "9"},
                    o)
                  .action,
              ParseOutcome::Action::Set);
    EXPECT_EQ(o.changes.newParity, 'E');
    EXPECT_EQ(o.changes.newBaud, 19200u);
    EXPECT_EQ(o.changes.outputRateHz, 7);
    EXPECT_EQ(o.changes.newAddress, 9);
    EXPECT_EQ(o.changes.zero, SensorChanges::Zero::Set);
    // Options of one command do not make the other's beginnings ambiguous.
    EXPECT_EQ(Parse({"--out", "-"}, o).action, ParseOutcome::Action::Run);

    const std::vector<std::string> modbus1 = {"set", "--protocol", "modbus", "--address", "1"};
    const auto modbus = [&](std::vector<std::string> more) {
        more.insert(more.begin(), modbus1.begin(), modbus1.end());
        return Error(more);
    };
    EXPECT_EQ(Error({"set", "--protocol", "modbus", "--address", "0", "--zero"}),
              "--address: 0 is the Modbus broadcast address: every sensor on the line would take "
              "the change and none would confirm it; give the sensor's own address");
    EXPECT_NE(Error({"set", "--address", "255", "--zero"}).find("frame protocol's broadcast"),
              std::string::npos);
    EXPECT_EQ(Error({"set", "--zero"}),
              "--address: tiltlog set needs the address of the sensor to change");
    EXPECT_EQ(Error({"set", "--address", "1,2", "--zero"}),
              "--address: tiltlog set changes one sensor at a time; give one address");
    EXPECT_NE(Error({"set", "--address", "1"}).find("set: nothing to change"), std::string::npos);
    EXPECT_EQ(modbus({"--new-baud", "2400"}),
              "--new-baud: Modbus sensors have no code for 2400; 4800 to 115200");
    EXPECT_EQ(modbus({"--save"}),
              "--save: Modbus has no save command; only the frame protocol saves");
    EXPECT_NE(Error({"set", "--address", "1", "--new-parity", "E"}).find("sets no parity"),
              std::string::npos);
    EXPECT_EQ(modbus({"--zero", "--clear-zero"}), "--zero and --clear-zero: choose one");
    EXPECT_EQ(modbus({"--new-address", "0"}), "--new-address: '0' is not an address 1 to 254");
    EXPECT_EQ(modbus({"--output-rate", "200"}), "--output-rate: '200' is not a rate 0 to 127 Hz");
    EXPECT_NE(modbus({"--port", "tcp://127.0.0.1:4001", "--new-baud", "19200"})
                  .find("keeps its own baud rate and parity: the sensor would be lost"),
              std::string::npos);
    EXPECT_EQ(modbus({"--zero", "--output", "x"}), "tiltlog set takes no --output");
    EXPECT_EQ(Error({"--zero"}), "--zero is an option of tiltlog set");
}

class TiltlogConfig : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tiltlog-config-XXXXXX";
        dir_ = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& body) {
        const std::string path = dir_ + "/Config.ini";
        std::ofstream(path) << "[Config]\n" << body;
        return path;
    }
    std::string dir_;
};

TEST_F(TiltlogConfig, AMalformedNetworkAddressIsRefusedWithItsFaultNeverOpenedAsAFile) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"tcp://sensors.example", "no :PORT after the host"},
        {"tcp://h:0", "port 0"},
        {"tcp://h:99999", "port '99999'"},
        {"TCP://h:4001", "'TCP://' is not a network address"},
        {"rfc2217://h:4001 and more", "port '4001 and more'"},
        {"modbus-tcp://h:502/x", "unit 'x'"},
    };
    const std::string ini = Write("");
    std::filesystem::create_directory(dir_ + "/ports");
    const std::string file = dir_ + "/ports/COM5";
    // The text as written, then what is wrong with it.
    const auto says = [](const std::string& message, const std::string& lead, const char* fault) {
        return message.rfind(lead, 0) == 0 && message.find(fault) != std::string::npos;
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        EXPECT_PRED3(says, Error({"--port", text}), "--port: '" + text + "': ", c.says);
        std::ofstream(file) << text << "\n";
        EXPECT_PRED3(says, Error({"--config", ini, "--port", "COM5"}),
                     "COM5: " + file + " holds '" + text + "': ", c.says);
    }
}

TEST_F(TiltlogConfig, AConverterBehindAPortsFileRefusesLineSettingsAndOnlyAGatewayTakesAWindow) {
    const std::string ini = Write("");
    std::filesystem::create_directory(dir_ + "/ports");
    std::ofstream(dir_ + "/ports/COM5") << "modbus-tcp://h:502\n";
    EXPECT_EQ(Error({"--config", ini, "--port", "COM5", "--parity", "E"}),
              "--parity: COM5 (modbus-tcp://h:502) is a converter that keeps its own baud rate "
              "and parity; set its port to the sensor's in the converter, or use rfc2217:// "
              "where it offers it");
    EXPECT_EQ(Error({"--config", ini, "--port", "COM5", "--address", "1-3", "--in-flight", "4"}),
              "(accepted)");
    EXPECT_EQ(Error({"--port", "tcp://h:4001", "--address", "1-3", "--in-flight", "4"}),
              "--in-flight: tcp://h:4001 carries one request at a time; only a Modbus TCP "
              "gateway (modbus-tcp://) tells replies apart by request");
}

TEST(TiltlogOptions, APrefixThatNamesNoFileInTheFolderIsRefusedAtStart) {
    const std::string rule =
        "' cannot begin a file name (no /, .., control characters; at most "
        "236 bytes)";
    for (const std::string& prefix : std::vector<std::string>{
             "../up", "a/b", "..", "bell\a", "line\nbreak", std::string(237, 'p')}) {
        EXPECT_EQ(Error({"--prefix", prefix}), "--prefix: '" + prefix + rule);
    }
    LoggerOptions o;
    ASSERT_EQ(Parse({"--prefix", std::string(236, 'p')}, o).action, ParseOutcome::Action::Run);
}

TEST_F(TiltlogConfig, KeysApplyAsTheWindowStoresThemAndFlagsWin) {
    const std::string path = Write(
        "MODEL=Site9\nPROTOCOL=1\nADDR=5\nxRange=45deg\nyRange=30\nRatio=0.001\nPATH=/srv/tilt\n"
        "COM=4\nBAUD=3\nPARITY=1\n");
    LoggerOptions o;
    ASSERT_EQ(Parse({"--config", path}, o).action, ParseOutcome::Action::Run);
    EXPECT_EQ(o.prefix, "Site9");
    EXPECT_EQ(o.protocol, kProtocolModbus);
    EXPECT_EQ(o.address, 5);
    EXPECT_EQ(o.Decode().XRangeOffset, 45.0f);
    EXPECT_EQ(o.Decode().YRangeOffset, 30.0f);
    EXPECT_EQ(o.ValueFormat(), "%.3f");
    EXPECT_EQ(o.output, "/srv/tilt");
    EXPECT_EQ(o.port, "COM4");
    EXPECT_EQ(o.baud, 19200u);
    EXPECT_EQ(o.parity, 'O');
    EXPECT_EQ(o.portsDir, dir_ + "/ports");

    ASSERT_EQ(Parse({"--baud", "2400", "--config", path, "--port", "/dev/ttyACM0"}, o).action,
              ParseOutcome::Action::Run);
    EXPECT_EQ(o.baud, 2400u);
    EXPECT_EQ(o.devicePath, "/dev/ttyACM0");
}

TEST_F(TiltlogConfig, AnUnusableValueNamesTheFileAndTheKey) {
    const std::string path = Write("BAUD=7\n");
    EXPECT_EQ(Error({"--config", path}),
              "--config " + path + ": BAUD: '7' is not a list position 0 to 6");
    // One digit above a maximum under ten.
    const std::string parity = Write("PARITY=5\n");
    EXPECT_EQ(Error({"--config", parity}), "--config " + parity + ": PARITY: '5' is not 0, 1 or 2");
    EXPECT_EQ(Error({"--config", dir_}), "--config: '" + dir_ + "' is not a file");
    // A FIFO is refused at once: opening it would wait for a writer forever.
    const std::string fifo = dir_ + "/fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Error({"--config", fifo}), "--config: '" + fifo + "' is not a file");
    EXPECT_EQ(Error({"--config", "/dev/null"}), "--config: '/dev/null' is not a file");
}

TEST(TiltlogStatus, FiguresStayWholeAndAPathGivesWayFromTheLeft) {
    StatusFigures s;
    s.linkOpen = true;
    s.framesPerSecond = 5;
    s.miscount = 2;
    s.rows = 40;
    s.rowsOnDisk = 30;
    s.file = "/data/site/Tiltscope_20240305093012.csv";
    EXPECT_EQ(FormatStatus(s), "5 Hz  miscount 2  rows 40 (30 written)  " + s.file);
    EXPECT_EQ(FormatStatus(s, 71),
              "5 Hz  miscount 2  rows 40 (30 written)  ...Tiltscope_20240305093012.csv");
    s.linkOpen = false;
    s.port = "COM3";
    EXPECT_EQ(FormatStatus(s, 20), "waiting for COM3  miscount 2  rows 40 (30 written)");
    EXPECT_EQ(OneLine("WARNING:  x failed: \nNo such device\nPort: 3\n"),
              "WARNING: x failed: No such device Port: 3");
}

TEST(TiltlogStreamSink, AReaderThatLeftFailsOnceAndNothingMoreIsWritten) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int failures = 0;
    StreamSink sink(p[1], [&] { ++failures; });
    uint64_t size = 0;
    EXPECT_FALSE(sink.FileSize("x", size)) << "a stream never rotates";
    EXPECT_EQ(sink.Append("", "row\r\n"), AppendResult::Written);
    char got[8] = {};
    EXPECT_EQ(::read(p[0], got, sizeof got), 5);
    ::close(p[0]);
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(sink.Append("", "row\r\n"), AppendResult::WriteFailed);
    EXPECT_EQ(sink.Error(), EPIPE);
    EXPECT_EQ(sink.Append("", "row\r\n"), AppendResult::WriteFailed);
    EXPECT_EQ(failures, 1);
    ::close(p[1]);
}

}  // namespace

TEST(TiltlogBusOptions, AListMakesABusAndOneAddressStaysAlone) {
    LoggerOptions o;
    ASSERT_EQ(Parse({"--address", "1-3,7", "--reply-timeout-ms", "40"}, o).action,
              ParseOutcome::Action::Run);
    EXPECT_TRUE(o.Bus());
    EXPECT_EQ(o.addresses, (std::vector<uint8_t>{1, 2, 3, 7}));
    EXPECT_EQ(o.address, 1);
    EXPECT_EQ(o.replyTimeoutMs, 40);
    ASSERT_EQ(Parse({"--protocol", "modbus", "--address", "0"}, o).action,
              ParseOutcome::Action::Run);
    EXPECT_FALSE(o.Bus());
    EXPECT_EQ(o.addresses, std::vector<uint8_t>{1});
}

TEST(TiltlogBusOptions, WhatABusCannotDoIsRefused) {
    EXPECT_EQ(Error({"--protocol", "modbus", "--address", "0-2"}),
              "--address: 0 is the Modbus broadcast address, which no sensor on a bus answers");
    EXPECT_EQ(Error({"--address", "254-255"}),
              "--address: 255 is the frame protocol's broadcast address, which no sensor on a "
              "bus answers");
    EXPECT_EQ(Error({"--address", "1,2", "--interval-ms", "0"}),
              "--interval-ms: 0 only listens, and a bus answers only when asked");
    EXPECT_EQ(Error({"--reply-timeout-ms", "50"}),
              "--reply-timeout-ms: only a bus (several --address) waits for replies");
    EXPECT_EQ(Error({"--address", "1,2", "--reply-timeout-ms", "0"}),
              "--reply-timeout-ms: '0' is not a number of milliseconds 1 to 60000");
    EXPECT_NE(Error({"--address", "3-1"}).find("--address: address list: '3-1'"),
              std::string::npos);
}

TEST(TiltlogBusStatus, EachAddressHasItsFiguresAndThoseThatDoNotFitAreCounted) {
    StatusFigures s;
    s.linkOpen = true;
    s.sensors = {{1, 5, 0, 120}, {2, 4, 3, 118}, {4, 0, 25, 0}};
    EXPECT_EQ(FormatStatus(s),
              "A1 5 Hz miscount 0 rows 120  A2 4 Hz miscount 3 rows 118  "
              "A4 0 Hz miscount 25 rows 0");
    EXPECT_EQ(FormatStatus(s, 60), "A1 5 Hz miscount 0 rows 120  +2 more");
    const std::string fitsTwo = FormatStatus(s, 75);
    EXPECT_EQ(fitsTwo, "A1 5 Hz miscount 0 rows 120  A2 4 Hz miscount 3 rows 118  +1 more");
    s.linkOpen = false;
    s.port = "COM3";
    EXPECT_EQ(FormatStatus(s), "waiting for COM3");
}

namespace {

TEST(TiltlogMqttOptions, AUrlGivesItsPartsWithTheSchemesDefaultPort) {
    LoggerOptions o;
    ASSERT_EQ(Parse({"--mqtt", "mqtt://site%40dam:p%3Ass@broker.example:1884/dam/west", "--output",
                     "none"},
                    o)
                  .action,
              ParseOutcome::Action::Run);
    EXPECT_TRUE(o.Mqtt());
    EXPECT_TRUE(o.NoFiles());
    EXPECT_FALSE(o.mqtt.tls);
    EXPECT_EQ(o.mqtt.user, "site@dam");
    EXPECT_EQ(o.mqtt.password, "p:ss");
    EXPECT_EQ(o.mqtt.host, "broker.example");
    EXPECT_EQ(o.mqtt.port, 1884);
    EXPECT_EQ(o.mqtt.prefix, "dam/west");
    EXPECT_EQ(o.mqtt.Describe(), "mqtt://broker.example:1884/dam/west");

    MqttTarget t;
    std::string error;
    ASSERT_TRUE(ParseMqttUrl("MQTTS://[fd00::5]/tilt", t, error)) << error;
    EXPECT_TRUE(t.tls);
    EXPECT_FALSE(t.hasUser);
    EXPECT_EQ(t.host, "fd00::5");
    EXPECT_EQ(t.port, 8883);
    EXPECT_EQ(t.Describe(), "mqtts://[fd00::5]:8883/tilt");
    ASSERT_TRUE(ParseMqttUrl("mqtt://a@h/p", t, error)) << error;
    EXPECT_TRUE(t.hasUser);
    EXPECT_FALSE(t.hasPassword);
    EXPECT_EQ(t.port, 1883);
}

TEST(TiltlogMqttOptions, BadUrlsAndLoneMqttOptionsAreRefusedByName) {
    const std::string missing = "/nonexistent-folder-of-tiltlog/ca.pem";
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--mqtt", "http://h/p"}, "is not mqtt://"},
        {{"--mqtt", "mqtt://h"}, "no prefix"},
        {{"--mqtt", "mqtt://h/"}, "no prefix"},
        {{"--mqtt", "mqtt:///p"}, "is not mqtt://"},
        {{"--mqtt", "mqtt://h:0/p"}, "port '0' is not 1..65535"},
        {{"--mqtt", "mqtt://h:65536/p"}, "port '65536'"},
        {{"--mqtt", "mqtt://h:x1/p"}, "what follows ':' in 'mqtt://h:****/p'"},
        {{"--mqtt", "mqtt://u@h:x1/p"}, "port 'x1'"},
        {{"--mqtt", "mqtt://h/site/#"}, "wildcard '#'"},
        {{"--mqtt", "mqtt://h/a/+/b"}, "wildcard '+'"},
        {{"--mqtt", "mqtt://h/a//b"}, "empty level"},
        {{"--mqtt", "mqtt://u:%zz@h/p"}, "%-escape in the password"},
        {{"--mqtt", "mqtts://h/p", "--mqtt-ca", missing}, "No such file or directory"},
        {{"--mqtt", "mqtt://h/p", "--mqtt-queue", "4095"}, "from 4k to 1G"},
        {{"--mqtt", "mqtt://h/p", "--mqtt-queue", "2G"}, "from 4k to 1G"},
        {{"--mqtt", "mqtt://h/p", "--mqtt-queue", "16MB"}, "from 4k to 1G"},
        {{"--mqtt", "mqtt://h/p", "--mqtt-client-id", ""}, "client id"},
        {{"--mqtt-queue", "64k"}, "only --mqtt publishes"},
        {{"--mqtt-client-id", "x"}, "only --mqtt publishes"},
        {{"--output", "none"}, "records nothing without --mqtt"},
    };
    for (const auto& c : cases) {
        const std::string error = Error(c.args);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.args.back() << ": " << error;
    }
    // A password never shows in what is printed.
    for (const char* url : {"mqtt://u:hunter2@h:99999/p", "mqtt://u:hunter2@h",
                            "mqtt://u:hunter2@/p", "mqtt://u:hunter2@h/a/#"})
        EXPECT_EQ(Error({"--mqtt", url}).find("hunter2"), std::string::npos) << url;
    // A '/' left unescaped in a password ends the host early: what stands before it is no port.
    const std::string slashed = Error({"--mqtt", "mqtt://u:hun/ter2@h/p"});
    EXPECT_EQ(slashed.find("hun"), std::string::npos) << slashed;
    EXPECT_NE(slashed.find("%2F"), std::string::npos) << slashed;
    LoggerOptions o;
    EXPECT_EQ(Parse({"--mqtt", "mqtts://h/p", "--mqtt-queue", "64k"}, o).action,
              ParseOutcome::Action::Run);
    EXPECT_EQ(o.mqttQueue, 65536u);
    EXPECT_EQ(Parse({"--mqtt", "mqtts://h/p", "--mqtt-queue", "100000"}, o).action,
              ParseOutcome::Action::Run);
    EXPECT_EQ(o.mqttQueue, 100000u);
}

TEST(TiltlogMqttStatus, TheFeedsQueueLeadsABusAndFollowsTheFigures) {
    StatusFigures s;
    s.linkOpen = true;
    s.framesPerSecond = 5;
    s.rows = 9;
    s.rowsOnDisk = 8;
    s.file = "/d/T.csv";
    s.feed = "MQTT held 3 (broker away)";
    EXPECT_EQ(FormatStatus(s),
              "5 Hz  miscount 0  rows 9 (8 written)  MQTT held 3 (broker away)  /d/T.csv");
    s.sensors = {{1, 5, 0, 9}, {2, 4, 1, 8}};
    EXPECT_EQ(FormatStatus(s, 62), "MQTT held 3 (broker away)  A1 5 Hz miscount 0 rows 9  +1 more");
}

}  // namespace
