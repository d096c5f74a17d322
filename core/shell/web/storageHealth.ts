// Which storage banner the shell shows, from the core's storage.health: a full disk
// (the last write was refused for lack of room) comes before a store that has grown
// large; a healthy store shows none.
export interface StorageHealth {
  ok: boolean;
  quota: boolean;
  strained: boolean;
  bytes: number;
}

export type StorageBannerKind = 'quota' | 'strained' | null;

export function storageBannerOf(health: StorageHealth | null): StorageBannerKind {
  if (!health) return null;
  if (health.quota) return 'quota';
  if (health.strained) return 'strained';
  return null;
}

// A reply that failed because the disk is full (see the core's saveFailedReply).
export function isQuotaReply(reply: Record<string, unknown>): boolean {
  return reply.ok === false && reply.storage === 'quota';
}

export const STORAGE_CHECK_MS = 60_000;
