// The page files are embedded byte for byte: plain ASCII with CRLF line ends.
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { distDir, PAGE_FILES } from './harness.mjs';

for (const name of PAGE_FILES) {
    it(`${name} is ASCII with CRLF ending every line`, async () => {
        const bytes = await readFile(path.join(distDir, name));
        assert.ok(bytes.length > 0, 'empty file');
        const nonAscii = bytes.findIndex((b) => b > 0x7f);
        assert.equal(nonAscii, -1, `non-ASCII byte at offset ${nonAscii}`);
        for (let i = 0; i < bytes.length; i++) {
            if (bytes[i] === 0x0a) assert.equal(bytes[i - 1], 0x0d, `bare LF at offset ${i}`);
            if (bytes[i] === 0x0d) assert.equal(bytes[i + 1], 0x0a, `bare CR at offset ${i}`);
        }
        assert.deepEqual([...bytes.subarray(-2)], [0x0d, 0x0a], 'last line has no line end');
    });
}
