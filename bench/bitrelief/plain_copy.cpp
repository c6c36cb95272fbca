// The floor for a converter: read the whole input, write SIZE bytes of it.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Returns 2 for a wrong argument count, 1 on any open, read, write or close failure, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    int in = open(argv[1], O_RDONLY);
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0) return 1;
    // The buffer is sized from fstat, so the whole input is read before anything is written.
    std::vector<char> buf(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < buf.size()) {
        ssize_t n = read(in, buf.data() + got, buf.size() - got);
        // End of file before the buffer is full counts as a failure, like a read error.
        if (n <= 0) return 1;
        got += static_cast<std::size_t>(n);
    }
    close(in);
    // A count larger than the input is cut to the input's length; non-numeric text gives 0 and an
    // empty output.
    std::size_t size = std::strtoull(argv[3], nullptr, 10);
    if (size > buf.size()) size = buf.size();
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return 1;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop repeats until all size bytes are out.
    while (done < size) {
        ssize_t n = write(out, buf.data() + done, size - done);
        if (n <= 0) return 1;
        done += static_cast<std::size_t>(n);
    }
    return close(out) == 0 ? 0 : 1;
}
