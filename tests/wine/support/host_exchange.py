"""What both host helpers that race the remover share (exchange-loop.py,
exchange-on-request.py): the one atomic exchange of two entries, and a
command run while a thread of the helper's own works beside it.
"""
import ctypes
import subprocess
import threading

RENAME_EXCHANGE = 2
AT_FDCWD = -100
_libc = ctypes.CDLL("libc.so.6", use_errno=True)


def exchange(first, second):
    """Trades the two entries (bytes paths) in one rename, renameat2 with
    RENAME_EXCHANGE: 0, or -1 with the cause in ctypes.get_errno()."""
    return _libc.renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE)


def run_beside(work, command):
    """Runs command to its end while work(stop) runs on a thread; then sets
    stop, waits for work to return and gives the command's exit code."""
    stop = threading.Event()
    worker = threading.Thread(target=work, args=(stop,))
    worker.start()
    try:
        return subprocess.call(command)
    finally:
        stop.set()
        worker.join()
