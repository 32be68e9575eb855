// The picture folder in the browser's storage: one IndexedDB database with the
// files' names ("files": name, id, size, time) and their bytes in chunks
// ("chunks": [id, index] to at most chunkBytes bytes). A change is one
// transaction: the chunks a write touched, the records of the files it changed,
// the names it removed; so a record appended to a large work file costs one
// chunk, and a reload sees the folder before the change or after it, never half.
//
// IndexedDB rather than the Origin Private File System: the page's program runs
// on the page's own thread, where the file system's handles write a whole file
// anew on every close; its appends in place need a worker of their own.
const kDatabase = "pixmora";
const kVersion = 1;
// The folder of earlier versions of the page (Emscripten's IDBFS), taken over
// once so that no picture drawn there is lost.
const kEarlierDatabase = "/pictures";

function Request(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function Done(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(transaction.error || new DOMException("Die Speicherung wurde abgebrochen.", "AbortError"));
  });
}

export class StoredFolder {
  constructor(database) {
    this.database = database;
    this.chunkBytes = 32768;
    this.nextId = 1;
    // For the page's tests: every change is refused as by a full storage.
    this.refusing = false;
  }

  // Opens the folder; rejects when the browser keeps no storage for the page.
  static async Open() {
    let created = false;
    const opening = indexedDB.open(kDatabase, kVersion);
    opening.onupgradeneeded = () => {
      created = true;
      opening.result.createObjectStore("files", { keyPath: "name" });
      opening.result.createObjectStore("chunks");
    };
    const folder = new StoredFolder(await Request(opening));
    if (created) await folder.TakeOverEarlier();
    return folder;
  }

  // Every stored file: { name, id, bytes, mtime }.
  async Load() {
    const transaction = this.database.transaction(["files", "chunks"], "readonly");
    const chunks = transaction.objectStore("chunks");
    const [records, keys, values] = await Promise.all([
      Request(transaction.objectStore("files").getAll()),
      Request(chunks.getAllKeys()),
      Request(chunks.getAll()),
    ]);
    const byId = new Map();
    for (const record of records) {
      byId.set(record.id, { name: record.name, id: record.id, bytes: new Uint8Array(record.size), mtime: record.mtime });
      this.nextId = Math.max(this.nextId, record.id + 1);
    }
    keys.forEach(([id, index], i) => {
      this.nextId = Math.max(this.nextId, id + 1);
      const file = byId.get(id);
      const offset = index * this.chunkBytes;
      if (file && offset < file.bytes.length) file.bytes.set(values[i].subarray(0, file.bytes.length - offset), offset);
    });
    return [...byId.values()];
  }

  // The stored files' names alone.
  Names() {
    return Request(this.database.transaction("files", "readonly").objectStore("files").getAllKeys());
  }

  NewId() {
    return this.nextId++;
  }

  // Stores one change of the folder (see folder_fs.js): strict asks for it on
  // the disk before it counts as done, as a sync does.
  Commit(change, strict) {
    if (this.refusing) {
      return Promise.reject(new DOMException("Der Speicher des Browsers ist voll.", "QuotaExceededError"));
    }
    let transaction;
    try {
      transaction = this.database.transaction(["files", "chunks"], "readwrite", { durability: strict ? "strict" : "relaxed" });
    } catch (error) {
      return Promise.reject(error);
    }
    const done = Done(transaction);
    const files = transaction.objectStore("files");
    const chunks = transaction.objectStore("chunks");
    for (const name of change.removed) files.delete(name);
    for (const id of change.dropped) chunks.delete(IDBKeyRange.bound([id, 0], [id, Infinity]));
    for (const { id, from } of change.cuts) chunks.delete(IDBKeyRange.bound([id, from], [id, Infinity]));
    for (const { id, index, bytes } of change.chunks) chunks.put(bytes, [id, index]);
    for (const record of change.files) files.put(record);
    return done;
  }

  // Files written as a whole, outside any run (the samples of a first visit).
  Write(files) {
    const change = { files: [], removed: [], chunks: [], cuts: [], dropped: [] };
    for (const { name, bytes } of files) {
      const id = this.NewId();
      for (let index = 0; index * this.chunkBytes < bytes.length; ++index) {
        change.chunks.push({ id, index, bytes: bytes.slice(index * this.chunkBytes, (index + 1) * this.chunkBytes) });
      }
      change.files.push({ name, id, size: bytes.length, mtime: Date.now() });
    }
    return this.Commit(change, true);
  }

  async TakeOverEarlier() {
    if (!indexedDB.databases) return;
    const known = await indexedDB.databases();
    if (!known.some((database) => database.name === kEarlierDatabase)) return;
    const earlier = await Request(indexedDB.open(kEarlierDatabase));
    try {
      if (!earlier.objectStoreNames.contains("FILE_DATA")) return;
      const transaction = earlier.transaction("FILE_DATA", "readonly");
      const store = transaction.objectStore("FILE_DATA");
      const [keys, values] = await Promise.all([Request(store.getAllKeys()), Request(store.getAll())]);
      const files = [];
      keys.forEach((key, i) => {
        const name = String(key).slice(kEarlierDatabase.length + 1);
        if (values[i].contents && name !== "" && !name.includes("/")) files.push({ name, bytes: new Uint8Array(values[i].contents) });
      });
      if (files.length > 0) await this.Write(files);
    } finally {
      earlier.close();
    }
  }
}
