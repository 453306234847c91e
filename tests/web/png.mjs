// Reads the PNG files the browser's screenshots are (8-bit RGB or RGBA, not interlaced) into RGBA pixels,
// enough to look at a picture's colours without a package for it.
import {inflateSync} from 'node:zlib';

const SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

export function decodePng(bytes) {
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(SIGNATURE)) {
    throw new Error('not a PNG image');
  }
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8];
      const colour = body[9];
      if (depth !== 8 || (colour !== 2 && colour !== 6) || body[12] !== 0) {
        throw new Error(`unsupported PNG (depth ${depth}, colour type ${colour}, interlace ${body[12]})`);
      }
      channels = colour === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) {
        add = a;
      } else if (filter === 2) {
        add = b;
      } else if (filter === 3) {
        add = (a + b) >> 1;
      } else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 4; ++k) {
        pixels[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
      }
    }
    previous = line;
  }
  return {width, height, pixels};
}

// The mean colour of the (2r+1)² pixels around (x, y), (0, 0) top left.
export function meanColour(image, x, y, r) {
  let sum = [0, 0, 0];
  let n = 0;
  for (let j = Math.max(0, y - r); j <= Math.min(image.height - 1, y + r); ++j) {
    for (let i = Math.max(0, x - r); i <= Math.min(image.width - 1, x + r); ++i) {
      const at = (j * image.width + i) * 4;
      sum = [sum[0] + image.pixels[at], sum[1] + image.pixels[at + 1], sum[2] + image.pixels[at + 2]];
      ++n;
    }
  }
  return sum.map((v) => v / n);
}

// Hue in degrees [0, 360); 0 for a grey.
export function hue([r, g, b]) {
  const hi = Math.max(r, g, b);
  const lo = Math.min(r, g, b);
  if (hi - lo < 1e-9) {
    return 0;
  }
  if (hi === r) {
    return 60 * ((((g - b) / (hi - lo)) % 6) + 6) % 360;
  }
  if (hi === g) {
    return 60 * ((b - r) / (hi - lo) + 2);
  }
  return 60 * ((r - g) / (hi - lo) + 4);
}
