#pragma once

// What the command-line tests share: one way of running a program (arguments, standard input,
// a pipe, environment, file size limit; exit status, standard output and errors back), a test
// fixture that runs kelvane-report with its settings in an empty folder of its own, fixture paths
// and the fixed filter.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kelvane::cli_test {

// The whole content of a file, as bytes.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Absolute path of a file under tests/fixtures.
inline std::string FixtureFile(const std::string& name) { return std::string(KELVANE_FIXTURES) + "/" + name; }

// The filter and locale of every run: 1 to 30 November 2006, Days 3, en_GB, today 1 December.
inline const std::vector<std::string> kFixedFilter{"--locale", "en_GB",      "--today", "2006-12-01",
                                                   "--start",  "2006-11-01", "--end",   "2006-11-30",
                                                   "--days",   "3"};

// What a program gets besides its arguments.
struct ProcessInput {
    std::string stdinPath = "/dev/null";  // a file or folder opened as standard input
    int pipeFd = -1;                      // -1: no pipe; 0: standard input; else a further descriptor
    std::string pipeBytes;                // written into the pipe while the program runs
    std::vector<std::string> env;         // NAME=value, replacing inherited values of those names
    rlim_t maxFileSize = RLIM_INFINITY;   // bytes any file of the program may grow to
};

// Text written to the program's standard input through a pipe.
inline ProcessInput StdinText(std::string bytes) {
    return ProcessInput{"/dev/null", 0, std::move(bytes), {}};
}

// Text written through a pipe that the program holds as descriptor fd.
inline ProcessInput PipeOn(int fd, std::string bytes) {
    return ProcessInput{"/dev/null", fd, std::move(bytes), {}};
}

// A file or folder opened as the program's standard input.
inline ProcessInput StdinFrom(std::string path) { return ProcessInput{std::move(path), -1, {}, {}}; }

// No file of the program may grow beyond this many bytes; a write past it fails.
inline ProcessInput FileSizeLimit(rlim_t bytes) {
    ProcessInput input;
    input.maxFileSize = bytes;
    return input;
}

// How a program ended and what it wrote.
struct ProcessResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

namespace detail {

// Writes all bytes to a descriptor, then closes it; gives up quietly when the reader has gone.
inline void WriteAndClose(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// The inherited environment with the given NAME=value entries in place of those names.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> env = entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& mine : entries)
            replaced = replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    return env;
}

// The child's side between fork and exec: only calls that are safe there.
[[noreturn]] inline void StartChild(int in, int out, int err, int pipeRead, const ProcessInput& input,
                                    char* const* argv, char* const* envp) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (input.pipeFd >= 0) {
        ::dup2(pipeRead, input.pipeFd);
        if (pipeRead == input.pipeFd) ::fcntl(input.pipeFd, F_SETFD, 0);
    }
    if (input.maxFileSize != RLIM_INFINITY) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the program
        const rlimit limit{input.maxFileSize, input.maxFileSize};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

}  // namespace detail

// Runs program with args and input until it ends; its output and errors are caught in files in
// captureDir.
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const ProcessInput& input, const std::filesystem::path& captureDir) {
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = detail::EnvironmentWith(input.env);
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string outPath = (captureDir / "stdout").string(), errPath = (captureDir / "stderr").string();
    const int in = ::open(input.stdinPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int pipeFds[2] = {-1, -1};
    if (input.pipeFd >= 0 && ::pipe2(pipeFds, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";

    ProcessResult run;
    const pid_t pid = ::fork();
    if (pid == 0) detail::StartChild(in, out, err, pipeFds[0], input, argv.data(), envp.data());
    ::close(in);
    ::close(out);
    ::close(err);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    std::thread writer;
    if (input.pipeFd >= 0) {
        ::close(pipeFds[0]);
        writer = std::thread(detail::WriteAndClose, pipeFds[1], input.pipeBytes);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (writer.joinable()) writer.join();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

// A test that runs kelvane-report in a folder of its own: settings in "config" (empty), a
// folder "out" for reports, the output and errors caught beside them.
class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A program that stops reading early must not end the test with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
    }

    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvane_cli_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "config");
        std::filesystem::create_directories(dir_ / "out");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // Runs kelvane-report with the arguments, its settings and its data folder (the operator's
    // record) in the test's folder.
    ProcessResult Exec(const std::vector<std::string>& args, ProcessInput input = {}) const {
        input.env.push_back("XDG_CONFIG_HOME=" + PathOf("config"));
        input.env.push_back("XDG_DATA_HOME=" + PathOf("data"));
        return RunProcess(KELVANE_REPORT_EXE, args, input, dir_);
    }

    // The command, the fixed filter, the options, then the logs.
    ProcessResult Report(const std::string& command, const std::vector<std::string>& options,
                         const std::vector<std::string>& logs = {FixtureFile("report_sites.log")},
                         ProcessInput input = {}) const {
        std::vector<std::string> args{command};
        args.insert(args.end(), kFixedFilter.begin(), kFixedFilter.end());
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), logs.begin(), logs.end());
        return Exec(args, std::move(input));
    }

    std::filesystem::path dir_;
};

}  // namespace kelvane::cli_test
