#!/usr/bin/env python3
"""A stand-in SQL Server on loopback for the tests of what the program sends through FreeTDS.

It answers PRELOGIN and LOGIN7 as a Chinese-collated (code page 936) database does, then writes one line per
request to the log: "BATCH <text>" for a language batch, "RPC <procedure>: <texts>" for a remote procedure
call (the texts are the UTF-16 strings inside it: the statement and its parameter declarations), followed by
one "VARCHAR <hex>" for each of its varchar values (the bytes as the driver converted them), "TM <what>" for
a transaction request, "CLOSED" when the client closes the connection. It is no server: it runs nothing. A
request whose text holds

    @@LOCK_TIMEOUT   gets one row: the lock time-out, @@OPTIONS & 512 and the code page given below,
    STORED_<hex>     gets one row of one varchar column holding those bytes, as the database would hold them,
    LOCKWAIT         gets error 1222 and then 3621, worded in Chinese as a Chinese-language login reads them,
    DUPKEY           gets error 2627 and then 3621, in Chinese,
    DEADLOCK         gets error 1205, in Chinese,
    STALL            gets no answer at all, as from a stalled server or a half-open network,

and any other request a row count of 1. A cancel (ATTENTION) is acknowledged, unless --ignore-cancel. A
transaction's COMMIT is answered, or with --commit drop the connection is closed on it without an answer
(whether the server committed is then unknown to the client), or with --commit stall it gets no answer.

Usage: tds_listener.py LOG [--tds 71|72|73] [--lock-timeout N] [--nocount 0|512] [--codepage N|NULL]
                           [--commit answer|drop|stall] [--ignore-cancel]
It listens on a free port and prints the port on its first line of output.
"""
import argparse
import re
import socket
import struct
import sys
import threading

ap = argparse.ArgumentParser()
ap.add_argument('log')
ap.add_argument('--tds', default='71', choices=['71', '72', '73'])
ap.add_argument('--lock-timeout', type=int, default=30000)
ap.add_argument('--nocount', type=int, default=0)
ap.add_argument('--codepage', default='936')  # a number, or NULL
ap.add_argument('--commit', default='answer', choices=['answer', 'drop', 'stall'])
ap.add_argument('--ignore-cancel', action='store_true')
args = ap.parse_args()

logf = open(args.log, 'a', encoding='utf-8')
lock = threading.Lock()
TDSVER = {'71': b'\x71\x00\x00\x01', '72': b'\x72\x09\x00\x02', '73': b'\x73\x0b\x00\x03'}[args.tds]
PRODVER = {'71': b'\x08\x00\x07\xf7', '72': b'\x09\x00\x05\x77', '73': b'\x0a\x00\x06\x40'}[args.tds]
big = args.tds in ('72', '73')
PROCS = {1: 'sp_cursor', 2: 'sp_cursoropen', 3: 'sp_cursorprepare', 4: 'sp_cursorexecute', 5: 'sp_cursorprepexec',
         6: 'sp_cursorunprepare', 7: 'sp_cursorfetch', 8: 'sp_cursoroption', 9: 'sp_cursorclose', 10: 'sp_executesql',
         11: 'sp_prepare', 12: 'sp_execute', 13: 'sp_prepexec', 14: 'sp_prepexecrpc', 15: 'sp_unprepare'}
ERRORS = {
    'LOCKWAIT': [(1222, 51, 16, '已超过了锁请求超时时段。'), (3621, 0, 0, '语句已终止。')],
    'DUPKEY': [(2627, 1, 14, "违反了 PRIMARY KEY 约束 'PK_票据'。不能在对象 'dbo.票据' 中插入重复键。"),
               (3621, 0, 0, '语句已终止。')],
    'DEADLOCK': [(1205, 45, 13, '事务(进程 ID 55)与另一个进程被死锁在 锁 资源上，并且已被选作死锁牺牲品。请重新运行该事务。')],
}

COLLATION = b'\x04\x08\xd0\x00\x34'  # LCID 0x0804 (Chinese, PRC), sort order 52: Chinese_PRC_CI_AS, code page 936


def log(line):
    with lock:
        print(line, file=logf, flush=True)


def recv_msg(c):
    data = b''
    while True:
        h = b''
        while len(h) < 8:
            chunk = c.recv(8 - len(h))
            if not chunk:
                return None, None
            h += chunk
        typ, status, length = h[0], h[1], struct.unpack('>H', h[2:4])[0]
        body = b''
        while len(body) < length - 8:
            chunk = c.recv(length - 8 - len(body))
            if not chunk:
                return None, None
            body += chunk
        data += body
        if status & 1:
            return typ, data


def send_msg(c, typ, payload):
    size = 4096 - 8
    parts = [payload[i:i + size] for i in range(0, len(payload), size)] or [b'']
    for i, part in enumerate(parts):
        last = 1 if i == len(parts) - 1 else 0
        c.sendall(struct.pack('>BBHHBB', typ, last, len(part) + 8, 55, i + 1, 0) + part)


def bvarchar(s):
    return bytes([len(s)]) + s.encode('utf-16-le')


def envchange(typ, new, old=''):
    body = bytes([typ]) + bvarchar(new) + bvarchar(old)
    return b'\xe3' + struct.pack('<H', len(body)) + body


def done(token, status, curcmd, count):
    return bytes([token]) + struct.pack('<HH', status, curcmd) + struct.pack('<Q' if big else '<I', count)


def error(number, state, cls, msg):
    body = (struct.pack('<iBB', number, state, cls) + struct.pack('<H', len(msg)) + msg.encode('utf-16-le')
            + bvarchar('SRV') + bvarchar('') + struct.pack('<i' if big else '<H', 1))
    return b'\xaa' + struct.pack('<H', len(body)) + body


def int_row(values):
    usertype = struct.pack('<I' if big else '<H', 0)
    meta = b'\x81' + struct.pack('<H', len(values))
    for _ in values:
        meta += usertype + struct.pack('<H', 1) + b'\x26\x04' + b'\x00'
    row = b'\xd1' + b''.join(b'\x00' if v is None else b'\x04' + struct.pack('<i', v) for v in values)
    return meta + row


def utf16_strings(b, minlen=3):
    out = []
    for m in re.finditer(rb'(?:[\x20-\x7e\x0a\x0d][\x00]|[\x00-\xff][\x4e-\x9f]){%d,}' % minlen, b):
        out.append(m.group(0).decode('utf-16-le', 'replace'))
    return out


def varchar_values(b):
    """The bytes of the varchar values of an RPC, as they go on the wire: a varchar of at most 8000 bytes in the
    database's collation, then its length and the bytes."""
    out = []
    for m in re.finditer(re.escape(b'\xa7') + b'(..)' + re.escape(COLLATION), b, re.S):
        at = m.end()
        if struct.unpack('<H', m.group(1))[0] <= 8000 and at + 2 <= len(b):
            n = struct.unpack('<H', b[at:at + 2])[0]
            if n != 0xffff:
                out.append(b[at + 2:at + 2 + n])
    return out


def skip_all_headers(b):
    if big and len(b) >= 4:
        n = struct.unpack('<I', b[:4])[0]
        if 4 <= n <= len(b):
            return b[n:]
    return b


def varchar_row(raw):
    """One row of one varchar column in the database's collation, holding the bytes `raw` as stored."""
    usertype = struct.pack('<I' if big else '<H', 0)
    meta = b'\x81' + struct.pack('<H', 1) + usertype + struct.pack('<H', 1) + b'\xa7' + struct.pack('<H', 8000)
    meta += COLLATION + b'\x00'
    return meta + b'\xd1' + struct.pack('<H', len(raw)) + raw


def reply(text, rpc):
    """The tokens answering a request whose text is `text`."""
    end = (done(0xff, 0x11, 0xc1, 1) + done(0xfe, 0, 0xe0, 0)) if rpc else done(0xfd, 0x10, 0xc1, 1)
    if '@@LOCK_TIMEOUT' in text.upper():
        codepage = None if args.codepage.upper() == 'NULL' else int(args.codepage)
        return int_row([args.lock_timeout, args.nocount, codepage]) + end
    stored = re.search(r'STORED_([0-9A-Fa-f]*)', text)
    if stored:
        return varchar_row(bytes.fromhex(stored.group(1))) + end
    for marker, errors in ERRORS.items():
        if marker in text:
            body = b''.join(error(*e) for e in errors)
            return body + ((done(0xff, 0x03, 0xc5, 0) + done(0xfe, 0x02, 0xe0, 0)) if rpc else done(0xfd, 0x02, 0xc1, 0))
    return (done(0xff, 0x11, 0xc5, 1) + done(0xfe, 0, 0xe0, 0)) if rpc else done(0xfd, 0x10, 0xc1, 1)


def serve(c):
    typ, data = recv_msg(c)
    if typ == 0x12:  # PRELOGIN
        opts = [(0, PRODVER + b'\x00\x00'), (1, b'\x02'), (2, b'\x00'), (3, b''), (4, b'\x00')]
        off = 5 * len(opts) + 1
        hdr = b''
        body = b''
        for tok, val in opts:
            hdr += struct.pack('>BHH', tok, off, len(val))
            body += val
            off += len(val)
        send_msg(c, 0x04, hdr + b'\xff' + body)
        typ, data = recv_msg(c)
    if typ != 0x10:
        log(f'UNEXPECTED first message {typ}')
        return
    log('LOGIN')
    ack = b'\x01' + TDSVER + bvarchar('Microsoft SQL Server') + PRODVER
    collation = b'\xe3' + struct.pack('<H', 8) + b'\x07' + b'\x05' + COLLATION + b'\x00'
    send_msg(c, 0x04, envchange(1, 'wy', 'master') + collation + envchange(4, '4096', '4096')
             + b'\xad' + struct.pack('<H', len(ack)) + ack + done(0xfd, 0, 0, 0))
    while True:
        typ, data = recv_msg(c)
        if typ is None:
            log('CLOSED')
            return
        if typ == 0x01:
            text = skip_all_headers(data).decode('utf-16-le', 'replace')
            log(f'BATCH {text}')
            # TDS 7.1 commits with a batch ("IF @@TRANCOUNT > 0 COMMIT ..."), later versions with a request.
            if 'COMMIT' in text and args.commit == 'drop':
                c.shutdown(socket.SHUT_RDWR)
                c.close()
                return
            if 'STALL' not in text and ('COMMIT' not in text or args.commit == 'answer'):
                send_msg(c, 0x04, reply(text, False))
        elif typ == 0x03:
            b = skip_all_headers(data)
            namelen = struct.unpack('<H', b[:2])[0]
            if namelen == 0xffff:
                pid = struct.unpack('<H', b[2:4])[0]
                name = PROCS.get(pid, f'procid {pid}')
            else:
                name = b[2:2 + 2 * namelen].decode('utf-16-le')
            texts = [s for s in utf16_strings(b) if s != name]
            log(f'RPC {name}: ' + ' | '.join(texts))
            for value in varchar_values(b):
                log(f'VARCHAR {value.hex()}')
            if not any('STALL' in t for t in texts):
                send_msg(c, 0x04, reply(' '.join(texts), True))
        elif typ == 0x0e:
            b = skip_all_headers(data)
            req = struct.unpack('<H', b[:2])[0]
            what = dict([(5, "BEGIN"), (7, "COMMIT"), (8, "ROLLBACK")]).get(req, req)
            log(f'TM {what}')
            if what == 'COMMIT' and args.commit == 'drop':
                c.shutdown(socket.SHUT_RDWR)
                c.close()
                return
            if what != 'COMMIT' or args.commit == 'answer':
                send_msg(c, 0x04, done(0xfd, 0, 0, 0))
        elif typ == 0x06:
            log('ATTENTION')
            if not args.ignore_cancel:
                send_msg(c, 0x04, done(0xfd, 0x20, 0, 0))
        else:
            log(f'MESSAGE {typ}')
            send_msg(c, 0x04, done(0xfd, 0, 0, 0))


s = socket.socket()
s.bind(('127.0.0.1', 0))
s.listen(8)
print(s.getsockname()[1], flush=True)
while True:
    conn, _ = s.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
