// The account service's figures, against the real program on 127.0.0.1 (started here with a
// throw-away data folder): relay delivery rate and latency, memory with many idle relay
// connections, sync push time and password sign-in cost.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// posix_spawn takes the environment explicitly; passing this hands the server the benchmark's own
// environment.
extern char** environ;

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// One fixed port, used both in the server's --listen argument and by every client connection
// below.
constexpr std::uint16_t benchPort = 18797;

/// tellwave-server as its own process, so its memory is its own.
class ServerProcess {
public:
    // Spawns the server with a data folder named after this process's id, then polls until the
    // port accepts TCP connections; throws if the spawn fails or the port never opens.
    ServerProcess()
    {
        m_dir =
            std::filesystem::temp_directory_path() / ("tellwave-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        const std::string listen = "127.0.0.1:" + std::to_string(benchPort);
        const std::string data = (m_dir / "data").string();
        // TELLWAVE_SERVER_PROGRAM supplies the executable path; the pointers pushed into argv
        // point into these strings, so args must stay alive until posix_spawn returns.
        std::vector<std::string> args = {TELLWAVE_SERVER_PROGRAM, "--listen", listen, "--data",
                                         data};
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        // posix_spawn treats argv[0] as a path with no PATH search; a nonzero result means no
        // child was created.
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            throw std::runtime_error("cannot start tellwave-server");
        }
        // Up to 100 attempts 50 ms apart, about five seconds in all; the first successful connect
        // returns, which is taken to mean the server is listening.
        for (int i = 0; i < 100; ++i) {
            try {
                net::io_context ioc;
                tcp::socket socket(ioc);
                socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), benchPort));
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        throw std::runtime_error("tellwave-server did not come up");
    }
    // Sends SIGTERM and blocks in waitpid until the server has exited, so the data folder is no
    // longer in use when it is removed; the error_code overload keeps a removal failure from
    // throwing out of the destructor.
    ~ServerProcess()
    {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Reads VmRSS, given in kB, from the server's /proc status: for "VmRSS:   20480 kB", substr(6)
    // leaves "   20480 kB", stod skips the spaces and stops at " kB", and 20480 / 1024 gives 20
    // MiB. Returns 0 if the file or the line is missing.
    [[nodiscard]] double rssMiB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                return std::stod(line.substr(6)) / 1024.0;
            }
        }
        return 0;
    }

private:
    std::filesystem::path m_dir;
    pid_t m_pid = 0;
};

// Points at the ServerProcess on main's stack for the whole run; idleRelayConnections reads the
// server's memory through it.
ServerProcess* server = nullptr;

// Makes one HTTP/1.1 request on a fresh connection and returns the reply body as JSON; a null body
// is sent empty, a nonempty token adds a Bearer authorization header, and status, when given,
// receives the response code.
nlohmann::json call(const std::string& method, const std::string& target,
                    const nlohmann::json& body, const std::string& token = {},
                    int* status = nullptr)
{
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), benchPort));
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    if (!token.empty()) {
        request.set(http::field::authorization, "Bearer " + token);
    }
    request.body() = body.is_null() ? std::string() : body.dump();
    // Fills in Content-Length to match the body just set.
    request.prepare_payload();
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    if (status) {
        *status = static_cast<int>(response.result_int());
    }
    // With exceptions turned off, a body that is not JSON yields a discarded value instead of
    // throwing, so callers can test the result with contains.
    return nlohmann::json::parse(response.body(), nullptr, false);
}

// Returns a bearer token for email: it tries sign-up first, and when that reply holds no token it
// signs in with the same email and password.
std::string account(const std::string& email, const std::string& password = "bench password")
{
    auto reply =
        call("POST", "/api/auth/sign-up/email", {{"email", email}, {"password", password}});
    if (!reply.contains("token")) {
        reply = call("POST", "/api/auth/sign-in/email", {{"email", email}, {"password", password}});
    }
    return reply["token"];
}

// Opens a blocking WebSocket on /api/link for this token and device; Nagle's algorithm is turned
// off so each small frame leaves as soon as it is written instead of waiting to be coalesced.
std::unique_ptr<websocket::stream<tcp::socket>>
relay(net::io_context& ioc, const std::string& token, const std::string& device)
{
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(ioc);
    ws->next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), benchPort));
    ws->next_layer().set_option(tcp::no_delay(true));
    ws->handshake("127.0.0.1", "/api/link?token=" + token + "&device=" + device);
    return ws;
}

// Nearest-rank lookup on a sorted copy: index p × n, truncated and clamped to n − 1. With 10
// values p = 0.5 picks index 5; with 3 values p = 0.99 gives 2.97, truncated to 2. An empty list
// gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

// One sender, three receivers of one account, 1 KiB text frames; each frame carries its send
// time, so every receiver measures delivery latency.
void relayOneToThree(benchmark::State& state)
{
    const std::string token = account("relay-bench@example.com");
    constexpr int frames = 100000;
    constexpr int window = 2000; // frames in flight at most, so the bound on unsent data holds
    net::io_context ioc;
    auto sender = relay(ioc, token, "sender");
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> receivers;
    for (int i = 0; i < 3; ++i) {
        receivers.push_back(relay(ioc, token, "receiver-" + std::to_string(i)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto _ : state) {
        // Each reader publishes how many frames it has read; the sender checks these to stay at
        // most window frames ahead of the slowest receiver.
        std::atomic<int> received[3] = {0, 0, 0};
        std::vector<double> latencies[3];
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r) {
            latencies[r].reserve(frames);
            readers.emplace_back([&, r] {
                beast::flat_buffer buffer;
                // Each reader stops after exactly frames reads, so the joins below wait until
                // every receiver has read every frame.
                for (int i = 0; i < frames; ++i) {
                    receivers[r]->read(buffer);
                    const auto now = Clock::now().time_since_epoch().count();
                    const auto data = beast::buffers_to_string(buffer.data());
                    // The first 20 bytes hold the sender's clock count padded with spaces, and
                    // stoll stops at the first space; the tick difference is scaled by 1e6 for the
                    // latency figures.
                    latencies[r].push_back(
                        static_cast<double>(now - std::stoll(data.substr(0, 20))) / 1e6);
                    // Empties the buffer so the next read puts its frame at offset 0, where the
                    // stamp is parsed.
                    buffer.consume(buffer.size());
                    received[r].store(i + 1, std::memory_order_release);
                }
            });
        }
        const auto start = Clock::now();
        std::string frame(1024, 'x');
        // Marks outgoing messages as text frames.
        sender->text(true);
        for (int i = 0; i < frames; ++i) {
            // Spins while frame i would be more than window ahead of the least-read receiver: with
            // the slowest at 500, the sender waits at frame 2501 until that receiver reaches 501.
            while (i - std::min({received[0].load(), received[1].load(), received[2].load()}) >
                   window) {
                std::this_thread::yield();
            }
            const std::string stamp = std::to_string(Clock::now().time_since_epoch().count());
            // Writes the stamp into the reused frame and blanks the rest of its first 20 bytes, so
            // a shorter stamp leaves no digits from an earlier one.
            std::copy(stamp.begin(), stamp.end(), frame.begin());
            std::fill(frame.begin() + static_cast<long>(stamp.size()), frame.begin() + 20, ' ');
            sender->write(net::buffer(frame));
        }
        for (auto& reader : readers) {
            reader.join();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        std::vector<double> all;
        for (auto& list : latencies) {
            all.insert(all.end(), list.begin(), list.end());
        }
        // Every receiver gets every frame, so deliveries are 3 × frames over the iteration's wall
        // time.
        state.counters["delivered_per_s"] = 3.0 * frames / seconds;
        state.counters["p50_ms"] = percentile(all, 0.50);
        state.counters["p99_ms"] = percentile(all, 0.99);
    }
}
// One iteration, timed by the value passed to SetIterationTime rather than the framework's own
// clock.
BENCHMARK(relayOneToThree)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same path at a steady 10,000 frames a second, well below saturation: the delivery
// latency a device sees, without the queueing a flat-out sender causes.
void relayLatencyAtSteadyRate(benchmark::State& state)
{
    const std::string token = account("relay-latency@example.com");
    constexpr int frames = 20000;
    // 100 µs between frames is 10,000 frames a second, so the 20,000 frames span about two
    // seconds.
    constexpr auto interval = std::chrono::microseconds(100);
    net::io_context ioc;
    auto sender = relay(ioc, token, "sender");
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> receivers;
    for (int i = 0; i < 3; ++i) {
        receivers.push_back(relay(ioc, token, "receiver-" + std::to_string(i)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto _ : state) {
        std::vector<double> latencies[3];
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; ++r) {
            readers.emplace_back([&, r] {
                beast::flat_buffer buffer;
                for (int i = 0; i < frames; ++i) {
                    receivers[r]->read(buffer);
                    const auto now = Clock::now().time_since_epoch().count();
                    const auto data = beast::buffers_to_string(buffer.data());
                    latencies[r].push_back(
                        static_cast<double>(now - std::stoll(data.substr(0, 20))) / 1e6);
                    buffer.consume(buffer.size());
                }
            });
        }
        const auto start = Clock::now();
        std::string frame(1024, 'x');
        sender->text(true);
        for (int i = 0; i < frames; ++i) {
            // Frame i is due at start + i × 100 µs; when a send runs late, sleep_until returns at
            // once for frames already due, so the schedule catches up instead of drifting.
            std::this_thread::sleep_until(start + i * interval);
            const std::string stamp = std::to_string(Clock::now().time_since_epoch().count());
            std::copy(stamp.begin(), stamp.end(), frame.begin());
            std::fill(frame.begin() + static_cast<long>(stamp.size()), frame.begin() + 20, ' ');
            sender->write(net::buffer(frame));
        }
        for (auto& reader : readers) {
            reader.join();
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        std::vector<double> all;
        for (auto& list : latencies) {
            all.insert(all.end(), list.begin(), list.end());
        }
        state.counters["p50_ms"] = percentile(all, 0.50);
        state.counters["p99_ms"] = percentile(all, 0.99);
    }
}
BENCHMARK(relayLatencyAtSteadyRate)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Many signed-in devices that sit idle: the server's resident memory with them open.
void idleRelayConnections(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string token = account("idle-bench@example.com");
    for (auto _ : state) {
        // Server memory before opening the connections, so the per-connection figure counts only
        // what they add.
        const double before = server->rssMiB();
        net::io_context ioc;
        std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> connections;
        connections.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            connections.push_back(relay(ioc, token, "idle-" + std::to_string(i)));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double after = server->rssMiB();
        state.counters["server_rss_MiB"] = after;
        state.counters["before_MiB"] = before;
        // Growth per connection in KiB: 40 MiB more over 10,000 connections gives 40 × 1024 /
        // 10,000, about 4.1 KiB.
        state.counters["KiB_per_connection"] = (after - before) * 1024.0 / count;
        for (auto& connection : connections) {
            beast::error_code ignored;
            // Closes each TCP socket directly, with no WebSocket close handshake; errors are
            // ignored.
            connection->next_layer().close(ignored);
        }
    }
}
// 10,000 sockets open at once rely on the open-file limit raised in main.
BENCHMARK(idleRelayConnections)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A first sync of 200 scripts of about 2 KB each, as one push.
void syncPush200(benchmark::State& state)
{
    const std::string token = account("sync-bench@example.com");
    const std::string body(2000, 'w');
    int round = 0;
    std::vector<double> times;
    for (auto _ : state) {
        nlohmann::json changes = nlohmann::json::array();
        for (int i = 0; i < 200; ++i) {
            // Ids carry the round number, so each push sends 200 ids not used before (round 3
            // sends r3-0 to r3-199), each at baseVersion 0.
            changes.push_back({{"id", "r" + std::to_string(round) + "-" + std::to_string(i)},
                               {"baseVersion", 0},
                               {"deleted", false},
                               {"title", "Script"},
                               {"body", body},
                               {"folder", "Bench"},
                               {"tags", {"a"}},
                               {"createdAt", 1},
                               {"updatedAt", 2}});
        }
        ++round;
        // Only the push request is timed, not building the changes.
        const auto start = Clock::now();
        call("POST", "/api/sync/push", {{"deviceName", "Bench"}, {"changes", changes}}, token);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        times.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    // Percentiles over the per-push times, already converted to milliseconds.
    state.counters["p50_ms"] = percentile(times, 0.50);
    state.counters["p95_ms"] = percentile(times, 0.95);
}
BENCHMARK(syncPush200)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// Password sign-in at the default Argon2id cost, two clients at once (one per core).
void passwordSignIn(benchmark::State& state)
{
    (void)account("signin-bench@example.com");
    for (auto _ : state) {
        constexpr int perClient = 20;
        // Each client thread appends only to its own vector, so the two threads write nothing in
        // common.
        std::vector<double> times[2];
        const auto start = Clock::now();
        std::thread clients[2];
        for (int c = 0; c < 2; ++c) {
            // Each thread sends perClient sign-ins back to back, each on its own connection.
            clients[c] = std::thread([&, c] {
                for (int i = 0; i < perClient; ++i) {
                    const auto t0 = Clock::now();
                    int status = 0;
                    call("POST", "/api/auth/sign-in/email",
                         {{"email", "signin-bench@example.com"}, {"password", "bench password"}},
                         {}, &status);
                    times[c].push_back(std::chrono::duration<double>(Clock::now() - t0).count() *
                                       1000);
                }
            });
        }
        for (auto& client : clients) {
            client.join();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        std::vector<double> all = times[0];
        all.insert(all.end(), times[1].begin(), times[1].end());
        // 2 × 20 = 40 requests over the wall time of both clients together.
        state.counters["requests_per_s"] = 2.0 * perClient / seconds;
        state.counters["p50_ms"] = percentile(all, 0.5);
    }
}
BENCHMARK(passwordSignIn)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Raises the soft open-file limit to the hard limit so thousands of sockets can be open at
    // once; if either call fails the limit stays as it was.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    benchmark::Initialize(&argc, argv);
    // The server starts after the benchmark flags are parsed and before any benchmark runs; it is
    // stopped and its folder removed when process goes out of scope at the end of main.
    ServerProcess process;
    server = &process;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
