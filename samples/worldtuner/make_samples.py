#!/usr/bin/env python3
"""Writes the sample world and surface map of the demo, tag by tag."""
import struct


def tag(name, data):
    b = name.encode() + struct.pack('<i', len(data)) + data
    return b + b'\0' * (-len(b) % 4)


def f(*v):
    return struct.pack('<%df' % len(v), *v)


def i32(v):
    return struct.pack('<i', v)


def rgb(r, g, b):
    return struct.pack('<3h', r, g, b)


def layer(name, colour, covr, altl=(0, 0), alte=(0, 0), slpl=(0, 0), slpe=(0, 0), children=()):
    body = b''.join(children)
    body += tag('NAME', name.encode() + b'\0')
    body += tag('TERM', tag('DIFC', rgb(*colour)) + tag('BMAM', f(0.3)) + tag('MTER', f(0.5)))
    body += tag('DENS', tag('COVR', f(covr)) + tag('VARI', f(0.4)) + tag('SMSZ', f(1, 1)) +
                tag('ALTE', f(*alte)) + tag('ALTL', f(*altl)) + tag('ALTF', f(5, 5)) +
                tag('SLPE', f(*slpe)) + tag('SLPL', f(*slpl)) + tag('SLPF', f(0.1, 0.1)))
    return tag('SRFL', body)


def surface():
    # Every band has both altitude limits on, lower below upper, so that the
    # Altitude vs Slope graph spans them all: grass low, snow high, rock on
    # the steep side.
    snow = layer('Snow', (240, 240, 250), 1.0, altl=(170, 300), alte=(1, 1))
    rock = layer('Rock', (110, 100, 90), 0.8, slpl=(0.6, 0), slpe=(1, 0))
    grass = layer('Grass', (70, 120, 40), 1.0, altl=(0, 150), alte=(1, 1))
    return layer('Valley', (120, 110, 80), 1.0, children=(snow, rock, grass))


def world():
    wldg = b''.join(tag(n, v) for n, v in [
        ('CAMX', f(128)), ('CAMY', f(-40)), ('CAMZ', f(60)), ('CAZZ', f(1)),
        ('TARX', f(128)), ('TARY', f(128)), ('TARZ', f(20)), ('TAZZ', f(0)),
        ('ZOOM', f(1)), ('IMWI', i32(640)), ('IMHI', i32(480)), ('LDET', f(8)),
        ('BLDT', f(0)), ('ATAC', f(3)), ('CLAC', f(2)), ('RSKY', f(1)), ('RLAN', f(1)),
        ('GAMA', f(1)), ('EXPO', f(1)), ('_TER', b'(none)')])
    watr = tag('LEVL', f(-20)) + tag('MAXR', f(0.9)) + tag('MINR', f(0.1)) + tag('TRNS', f(2)) + \
        tag('DIFC', rgb(20, 60, 90))
    atli = tag('LIGT', tag('SUN ', tag('HEAD', f(45)) + tag('ALT ', f(25)) + tag('DISC', rgb(255, 240, 200)))) + \
        tag('GHAZ', tag('HCOL', rgb(200, 210, 230)) + tag('HVAL', f(0.3)) + tag('HHH ', f(40))) + \
        tag('CLDL', tag('GFSZ', i32(7)) + tag('CLDS', f(0.4)) + tag('OFFS', f(0, 0)))
    anim = tag('FRMS', f(1))
    return b'TERRAGENWORLD2  ' + tag('WLDG', wldg) + tag('WATR', watr) + tag('ATLI', atli) + \
        tag('ANIM', anim) + surface()


if __name__ == '__main__':
    open('valley.tgw', 'wb').write(world())
    open('valley.srf', 'wb').write(b'TERRAGENSURFMAP2' + surface())
