// Reads the pixels of the PNG screenshots that Chromium takes: 8 bits per
// channel, RGB or RGBA, not interlaced.
import { inflateSync } from 'node:zlib';

export function decodePng(buf) {
    if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let pos = 8;
    let header;
    const data = [];
    while (pos < buf.length) {
        const length = buf.readUInt32BE(pos);
        const kind = buf.toString('latin1', pos + 4, pos + 8);
        const chunk = buf.subarray(pos + 8, pos + 8 + length);
        pos += 12 + length;
        if (kind === 'IHDR') {
            header = {
                width: chunk.readUInt32BE(0), height: chunk.readUInt32BE(4),
                depth: chunk[8], colour: chunk[9], interlace: chunk[12],
            };
        } else if (kind === 'IDAT') {
            data.push(chunk);
        } else if (kind === 'IEND') {
            break;
        }
    }
    const { width, height, depth, colour, interlace } = header;
    if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
        throw new Error(`unsupported PNG form ${JSON.stringify(header)}`);
    }
    const channels = colour === 6 ? 4 : 3;
    const stride = width * channels;
    const raw = inflateSync(Buffer.concat(data));
    const rows = [];
    let prev = new Uint8Array(stride);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
        for (let i = 0; i < stride; i++) {
            const a = i >= channels ? line[i - channels] : 0;
            const b = prev[i];
            const c = i >= channels ? prev[i - channels] : 0;
            let predictor = 0;
            if (filter === 1) predictor = a;
            else if (filter === 2) predictor = b;
            else if (filter === 3) predictor = (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
            }
            line[i] = (line[i] + predictor) & 0xff;
        }
        rows.push(line);
        prev = line;
    }
    return {
        width,
        height,
        pixel(x, y) {
            const i = x * channels;
            return [...rows[y].subarray(i, i + 3)];
        },
    };
}
