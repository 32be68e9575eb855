// The page's exports, made in a worker of their own so that the page answers
// keys meanwhile: pxrender's PNG of a picture and its timelapse (each by a fresh
// instance of the program, main not run), and a zip of the folder's files.
//
// The exporter writes its PNGs' image data in stored deflate blocks (the web
// build has no zlib); here the browser's own CompressionStream packs them
// again, the pixels unchanged. The zip's files are packed the same way.
//
// A message { id, job: "png" | "gif", wasm, name, bytes, options } or
// { id, job: "zip", files: [{ name, bytes, mtime }] } is answered with
// { id, name, bytes } or { id, error }.
"use strict";
importScripts("pixmora.js");

const kCrcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// The CRC-32 that PNG chunks and zip entries carry.
function Crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) crc = kCrcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

async function Through(bytes, transform) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(transform)).arrayBuffer());
}

// The PNG with its image data (every IDAT, in one) compressed; every other chunk
// as it was.
async function CompressPng(png) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const chunks = [];
  const data = [];
  for (let offset = 8; offset < png.length;) {
    const length = view.getUint32(offset);
    const type = String.fromCharCode(...png.subarray(offset + 4, offset + 8));
    const whole = png.subarray(offset, offset + 12 + length);
    if (type === "IDAT") {
      if (data.length === 0) chunks.push(null);
      data.push(png.subarray(offset + 8, offset + 8 + length));
    } else {
      chunks.push(whole);
    }
    offset += 12 + length;
  }
  const raw = await Through(new Blob(data), new DecompressionStream("deflate"));
  const packed = await Through(raw, new CompressionStream("deflate"));
  const idat = new Uint8Array(12 + packed.length);
  const idatView = new DataView(idat.buffer);
  idatView.setUint32(0, packed.length);
  idat.set([73, 68, 65, 84], 4);
  idat.set(packed, 8);
  idatView.setUint32(8 + packed.length, Crc32(idat.subarray(4, 8 + packed.length)));
  return new Uint8Array(await new Blob([png.subarray(0, 8), ...chunks.map((chunk) => chunk || idat)]).arrayBuffer());
}

// A zip of the files, each packed with deflate where that makes it smaller.
async function Zip(files) {
  const parts = [];
  const directory = [];
  let offset = 0;
  const encoder = new TextEncoder();
  for (const { name, bytes, mtime } of files) {
    const packed = await Through(bytes, new CompressionStream("deflate-raw"));
    const stored = packed.length >= bytes.length;
    const body = stored ? bytes : packed;
    const nameBytes = encoder.encode(name);
    const time = new Date(mtime);
    const dosTime = (time.getHours() << 11) | (time.getMinutes() << 5) | (time.getSeconds() >> 1);
    const dosDate = (Math.max(time.getFullYear() - 1980, 0) << 9) | ((time.getMonth() + 1) << 5) | time.getDate();
    const crc = Crc32(bytes);
    // The fields both headers share: version, flags (bit 11: the name is
    // UTF-8), method, time, date, CRC, sizes, name length.
    const Common = (header, at) => {
      header.setUint16(at, 20, true);
      header.setUint16(at + 2, 0x0800, true);
      header.setUint16(at + 4, stored ? 0 : 8, true);
      header.setUint16(at + 6, dosTime, true);
      header.setUint16(at + 8, dosDate, true);
      header.setUint32(at + 10, crc, true);
      header.setUint32(at + 14, body.length, true);
      header.setUint32(at + 18, bytes.length, true);
      header.setUint16(at + 22, nameBytes.length, true);
    };
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    Common(local, 4);
    parts.push(new Uint8Array(local.buffer), nameBytes, body);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    Common(central, 6);
    central.setUint32(42, offset, true);
    directory.push(new Uint8Array(central.buffer), nameBytes);
    offset += 30 + nameBytes.length + body.length;
  }
  const directorySize = directory.reduce((sum, part) => sum + part.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, files.length, true);
  end.setUint16(10, files.length, true);
  end.setUint32(12, directorySize, true);
  end.setUint32(16, offset, true);
  return new Uint8Array(await new Blob([...parts, ...directory, new Uint8Array(end.buffer)]).arrayBuffer());
}

// pxrender's PNG or timelapse of the picture, by an instance of the program.
async function Export({ job, wasm, name, bytes, options }) {
  const messages = [];
  const exporter = await new Promise((resolve, reject) => {
    const module = {
      noInitialRun: true,
      pixmora: {},
      print: () => {},
      printErr: (text) => messages.push(text),
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm), reject);
        return {};
      },
      onRuntimeInitialized: () => resolve(module),
      onAbort: (what) => reject(new Error(String(what))),
    };
    createPixmora(module).catch(reject);
  });
  const output = name.replace(/\.pxm$/i, "") + (job === "png" ? ".png" : ".gif");
  exporter.FS.mkdir("/export");
  exporter.FS.chdir("/export");
  exporter.FS.writeFile(name, bytes);
  const status = job === "png"
    ? await exporter.ccall("PixmoraExportPng", "number", ["string", "string", "number"], [name, output, options.scale], { async: true })
    : await exporter.ccall("PixmoraExportTimelapse", "number", ["string", "string", "number", "number", "number"],
                           [name, output, options.frames, options.seconds, options.scale], { async: true });
  if (status !== 0) throw new Error(messages.join(" "));
  const made = exporter.FS.readFile(output);
  return { name: output, bytes: job === "png" ? await CompressPng(made) : made };
}

self.onmessage = async ({ data }) => {
  try {
    const result = data.job === "zip" ? { name: data.name, bytes: await Zip(data.files) } : await Export(data);
    self.postMessage({ id: data.id, ...result }, [result.bytes.buffer]);
  } catch (error) {
    self.postMessage({ id: data.id, error: (error && error.message) || String(error) });
  }
};
