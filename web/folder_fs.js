// The picture folder's file system inside the program, linked with --js-library.
//
// The files live in memory, as in Emscripten's in-memory file system, whose
// operations it takes over; beside them it notes what changed since the last
// write-back: the names created, renamed or removed, and for each file the
// chunks (of the store's chunkBytes) its writes touched. A write-back hands only
// those to the page's store (web/stored_folder.js), which keeps each file as
// chunks in IndexedDB, so its cost follows what was written, not the file's
// size: a record appended to a large work file sends one chunk.
//
// A write-back starts where the program asks for its next key (the display's
// PagePersist) and where it syncs a file (fsync, here fd_sync): a save that the
// storage refuses fails there with ENOSPC or EIO, as a full disk would.
//
// Mounted with FS.mount(PIXFS, { store, files }, path): `files` are the stored
// files ({ name, id, bytes, mtime }) the store loaded; the folder is flat, as
// the programs keep it, so folders, links and devices in it are refused.
mergeInto(LibraryManager.library, {
  $PIXFS__deps: ['$FS', '$MEMFS'],
  $PIXFS__postset: "Module['PIXFS'] = PIXFS;",
  $PIXFS: {
    ops: null,

    mount: function(mount) {
      const root = MEMFS.mount(mount);
      // The root's mount is set by FS.mount on return; the loaded files below
      // need it now.
      root.mount = mount;
      mount.pixFolder = { store: mount.opts.store, dirty: new Map(), names: new Set(), dropped: new Set(), queue: Promise.resolve() };
      const ops = PIXFS.Ops();
      root.node_ops = ops.dir;
      for (const file of mount.opts.files || []) {
        const node = MEMFS.createNode(root, file.name, {{{ cDefine('S_IFREG') }}} | 438 /* 0666 */, 0);
        node.node_ops = ops.file;
        node.stream_ops = ops.stream;
        node.contents = file.bytes;
        node.usedBytes = file.bytes.length;
        node.timestamp = file.mtime;
        node.pixId = file.id;
        node.pixSize = file.bytes.length;
      }
      return root;
    },

    // The in-memory file system's operations, each noting its change.
    Ops: function() {
      if (PIXFS.ops) return PIXFS.ops;
      // The in-memory file system's tables, made by its first mount.
      const table = MEMFS.ops_table;
      const folderOf = (node) => node.mount.pixFolder;
      const refuse = () => { throw new FS.ErrnoError({{{ cDefine('EPERM') }}}); };
      const forget = (folder, node) => {
        node.pixGone = true;
        folder.dirty.delete(node);
        folder.dropped.add(node.pixId);
      };
      const ops = {};
      ops.dir = Object.assign({}, table.dir.node, {
        mknod(parent, name, mode, dev) {
          if (!FS.isFile(mode)) refuse();
          const node = MEMFS.node_ops.mknod(parent, name, mode, dev);
          const folder = folderOf(parent);
          node.node_ops = ops.file;
          node.stream_ops = ops.stream;
          node.pixId = folder.store.NewId();
          node.pixSize = 0;
          PIXFS.Mark(node, 0, 0);
          folder.names.add(name);
          return node;
        },
        rename(node, newDir, newName) {
          const folder = folderOf(node);
          let replaced = null;
          try {
            replaced = FS.lookupNode(newDir, newName);
          } catch (error) {
            // No file has the new name.
          }
          const oldName = node.name;
          MEMFS.node_ops.rename(node, newDir, newName);
          if (replaced && replaced !== node) forget(folder, replaced);
          folder.names.add(oldName);
          folder.names.add(newName);
          PIXFS.Mark(node, 0, 0);
        },
        unlink(parent, name) {
          const node = FS.lookupNode(parent, name);
          const folder = folderOf(parent);
          MEMFS.node_ops.unlink(parent, name);
          forget(folder, node);
          folder.names.add(name);
        },
        rmdir: refuse,
        symlink: refuse,
      });
      ops.file = Object.assign({}, table.file.node, {
        setattr(node, attr) {
          // A file cut shorter (a record taken back) keeps its room: the
          // in-memory file system would copy the whole file to the new size, and
          // again on the next append. The bytes cut off are cleared, as a file
          // grown again must read them as zeros.
          const size = attr.size;
          if (size !== undefined && node.contents && node.contents.subarray && size <= node.contents.length) {
            if (size < node.usedBytes) node.contents.fill(0, size, node.usedBytes);
            node.usedBytes = size;
            const rest = Object.assign({}, attr);
            delete rest.size;
            MEMFS.node_ops.setattr(node, rest);
          } else {
            MEMFS.node_ops.setattr(node, attr);
          }
          PIXFS.Mark(node, size === undefined ? 0 : size, 0);
        },
      });
      ops.stream = Object.assign({}, table.file.stream, {
        write(stream, buffer, offset, length, position, canOwn) {
          const written = MEMFS.stream_ops.write(stream, buffer, offset, length, position, canOwn);
          PIXFS.Mark(stream.node, position, written);
          return written;
        },
        allocate(stream, offset, length) {
          MEMFS.stream_ops.allocate(stream, offset, length);
          PIXFS.Mark(stream.node, offset, length);
        },
        msync(stream, buffer, offset, length, mmapFlags) {
          const result = MEMFS.stream_ops.msync(stream, buffer, offset, length, mmapFlags);
          PIXFS.Mark(stream.node, offset, length);
          return result;
        },
      });
      PIXFS.ops = ops;
      return ops;
    },

    // Notes the chunks that bytes [from, from + length) of the file lie in; a
    // length of 0 notes the file alone (its size, time or name changed).
    Mark: function(node, from, length) {
      if (node.pixGone) return;
      const folder = node.mount.pixFolder;
      let chunks = folder.dirty.get(node);
      if (!chunks) {
        chunks = new Set();
        folder.dirty.set(node, chunks);
      }
      const chunkBytes = folder.store.chunkBytes;
      const first = Math.floor(from / chunkBytes);
      const last = length > 0 ? Math.floor((from + length - 1) / chunkBytes) : first;
      for (let chunk = first; chunk <= last; ++chunk) chunks.add(chunk);
    },

    // Writes back what changed since the last write-back, after the one under
    // way; strict asks the storage to have it on the disk, as a sync does.
    // Resolves once stored; rejects with the storage's error, keeping the
    // changes for the next write-back.
    Persist: function(mount, strict) {
      const folder = mount.pixFolder;
      const run = folder.queue.then(() => PIXFS.WriteBack(mount, strict));
      folder.queue = run.catch(() => {});
      return run;
    },

    WriteBack: function(mount, strict) {
      const folder = mount.pixFolder;
      // (No destructuring here: Emscripten's minifier breaks it.)
      const dirty = folder.dirty;
      const names = folder.names;
      const dropped = folder.dropped;
      if (dirty.size === 0 && names.size === 0 && dropped.size === 0) return Promise.resolve();
      folder.dirty = new Map();
      folder.names = new Set();
      folder.dropped = new Set();
      const chunkBytes = folder.store.chunkBytes;
      const change = { files: [], removed: [], chunks: [], cuts: [], dropped: Array.from(dropped) };
      const root = mount.root;
      for (const name of names) {
        const node = root.contents[name];
        if (node) {
          if (!dirty.has(node)) dirty.set(node, new Set());
        } else {
          change.removed.push(name);
        }
      }
      const sizes = new Map();
      dirty.forEach((chunks, node) => {
        if (node.pixGone) return;
        const size = node.usedBytes;
        const count = Math.ceil(size / chunkBytes);
        // What grew past the stored end is new, however it was written.
        for (let chunk = Math.floor(node.pixSize / chunkBytes); chunk < count; ++chunk) chunks.add(chunk);
        for (const chunk of chunks) {
          if (chunk >= count) continue;
          const bytes = node.contents.slice(chunk * chunkBytes, Math.min(size, (chunk + 1) * chunkBytes));
          change.chunks.push({ id: node.pixId, index: chunk, bytes: bytes });
        }
        if (count < Math.ceil(node.pixSize / chunkBytes)) change.cuts.push({ id: node.pixId, from: count });
        change.files.push({ name: node.name, id: node.pixId, size: size, mtime: node.timestamp });
        sizes.set(node, size);
      });
      return folder.store.Commit(change, strict).then(() => {
        sizes.forEach((size, node) => { node.pixSize = size; });
      }, (error) => {
        // Kept for the next write-back, merged with what changed meanwhile.
        dirty.forEach((chunks, node) => {
          if (node.pixGone) return;
          PIXFS.Mark(node, 0, 0);
          for (const chunk of chunks) PIXFS.Mark(node, chunk * chunkBytes, 1);
        });
        for (const name of names) folder.names.add(name);
        for (const id of dropped) folder.dropped.add(id);
        throw error;
      });
    },

    // The errno a failed write-back gives the program.
    ErrnoOf: function(error) {
      return error && error.name === "QuotaExceededError" ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}};
    },
  },

  // A sync of a file in the folder writes the folder back and waits for it.
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$PIXFS'],
  fd_sync: function(fd) {
    const stream = SYSCALLS.getStreamFromFD(fd);
    const mount = stream.node.mount;
    return Asyncify.handleSleep((wakeUp) => {
      if (!mount || !mount.pixFolder) {
        wakeUp(0);
        return;
      }
      PIXFS.Persist(mount, true).then(() => wakeUp(0), (error) => wakeUp(PIXFS.ErrnoOf(error)));
    });
  },
});
