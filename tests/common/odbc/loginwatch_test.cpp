#include "common/odbc/loginwatch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/waitfor.h"

namespace {

// A loopback port that takes connections and keeps them; `Answer` sends its latest one a byte.
class Port {
  public:
    Port() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(listen_, 8) == 0 &&
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~Port() {
        for (int fd : accepted_) ::close(fd);
        ::close(listen_);
    }
    int number() const { return port_; }
    // A client connected to the port, having sent a login of `bytes`.
    int Connect(size_t bytes = 600) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        accepted_.push_back(::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC));
        const std::string login(bytes, 'L');
        EXPECT_EQ(::send(fd, login.data(), login.size(), MSG_NOSIGNAL), static_cast<ssize_t>(login.size()));
        return fd;
    }
    void Answer() { EXPECT_EQ(::send(accepted_.back(), "A", 1, MSG_NOSIGNAL), 1); }

  private:
    int listen_ = -1;
    int port_ = 0;
    std::vector<int> accepted_;
};

// Whether the socket's own side was shut: it reads its end at once.
bool Shut(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return false;
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace

TEST(LoginWatch, ReadsTheLoginsPortAndWhichLoginsItBounds) {
    EXPECT_EQ(LoginPort("Driver={FreeTDS};TDS_Version=5.0;Server=h;Port=5000;Uid=sa;Pwd={a;Port=1}"), 5000);
    EXPECT_EQ(LoginPort("Driver={SQL Server};Server=h,1433;Uid=sa"), 1433);
    EXPECT_EQ(LoginPort("Driver={Sybase ASE ODBC Driver};Uid=sa;Pwd=pw;NA=h,4100"), 4100);
    EXPECT_EQ(LoginPort("Driver={X};NetworkAddress={h,4200};Uid=sa"), 4200);
    EXPECT_EQ(LoginPort("DSN=ase;UID=sa;PWD=pw;TDS_Version=5.0"), -1);
    EXPECT_EQ(LoginPort("Driver={SQL Server};Server=h\\inst"), -1);
    EXPECT_TRUE(LoginBoundByWatch("Driver={FreeTDS};TDS_Version=5.0;Server=h;Port=5000"));
    EXPECT_TRUE(LoginBoundByWatch("DSN=ase; tds_version = 5.0"));
    EXPECT_TRUE(LoginBoundByWatch("DSN=ase;TDS_VERSION={5.0}"));
    EXPECT_FALSE(LoginBoundByWatch("Driver={FreeTDS};TDS_Version=7.4;Server=h;Port=1433"));
    EXPECT_FALSE(LoginBoundByWatch("Driver={FreeTDS};Pwd={;TDS_Version=5.0};Server=h"));
    EXPECT_FALSE(LoginBoundByWatch("Driver={SQLite3};Database=x.db"));
}

// Past its bound the watch shuts the login's socket, one that appeared since the login started,
// reaches its port and heard nothing; never a socket that was open before, one to another port, one
// that got an answer, one that sent more than a login, nor one a later login may own.
TEST(LoginWatch, ShutsOnlyTheUnansweredSocketOfItsLogin) {
    Port server, other;
    ASSERT_GT(server.number(), 0);
    ASSERT_GT(other.number(), 0);
    const int before = server.Connect();
    auto watch = std::make_unique<LoginWatch>(std::chrono::milliseconds(200), server.number());
    const int elsewhere = other.Connect();
    const int answered = server.Connect();
    server.Answer();
    const int bulk = server.Connect(100 * 1024);
    const int login = server.Connect();
    // Registered after the login's socket was made: the later login's own socket is left to it.
    const LoginWatch later(std::chrono::milliseconds(0), server.number());
    const int laterLogin = server.Connect();
    ASSERT_TRUE(WaitFor([&] { return Shut(login); }, std::chrono::seconds(60)))
        << "the login's socket stayed open";
    watch->End();
    EXPECT_TRUE(watch->Fired());
    for (const int fd : {before, elsewhere, answered, bulk, laterLogin}) EXPECT_FALSE(Shut(fd)) << fd;
    for (const int fd : {before, elsewhere, answered, bulk, login, laterLogin}) ::close(fd);
}

// A login that ends before its bound is left alone, and a watch without a bound never shuts.
TEST(LoginWatch, ALoginThatEndsInTimeIsLeftAlone) {
    Port server;
    ASSERT_GT(server.number(), 0);
    int login = -1;
    {
        LoginWatch watch(std::chrono::minutes(5), server.number());
        login = server.Connect();
        watch.End();
        EXPECT_FALSE(watch.Fired());
    }
    EXPECT_FALSE(Shut(login));
    ::close(login);
}
